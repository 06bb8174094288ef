// The cloud status of items a window shows: whether a synced item's content
// is on this machine or only in the cloud. A `CloudProvider` answers for the
// items (on threads of the caller's choosing); a `CloudBook` keeps one
// window's record per path, decides when a read is due, and drops results
// that a later download or a reset made stale. The book is used from one
// thread; time is handed in, so the 3-second rule can be tested.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/os_error.h"
#include "core/text/ui_language.h"

namespace vorna::core {

enum class CloudStatus : std::uint8_t { offline = 0, local = 1, none = 2 };

// A cloud service as the window sees it. Every operation may be called from
// any thread.
class CloudProvider {
  public:
    virtual ~CloudProvider() = default;
    // False: no status is ever read, no text shown, no download started.
    virtual bool is_available() const = 0;
    // The path belongs to the service's drive.
    virtual bool handles(std::string_view path) const = 0;
    virtual CloudStatus status(std::string_view path) const = 0;
    virtual std::expected<void, base::OsError> download(std::string_view path) const = 0;
    // Why a download has not completed, when the service says.
    virtual std::optional<std::string> download_error(std::string_view path) const = 0;
};

using CloudInstant = std::chrono::steady_clock::time_point;

// A read or download carries the stamp its path had when it started.
struct CloudStamp {
    std::uint64_t epoch = 0;
    std::uint64_t generation = 0;
    bool operator==(const CloudStamp&) const = default;
};

struct CloudItemState {
    enum class Kind : std::uint8_t { reading = 0, known = 1, unknown = 2, downloading = 3 };
    Kind kind = Kind::reading;
    CloudStatus status = CloudStatus::none; // known only
    bool refresh_pending = false;           // known only
    CloudInstant read_at{};                 // known and unknown
};

// How a download that the provider accepted ended.
enum class CloudDownloadEnd : std::uint8_t { done, failed, unreadable, not_finished };

class CloudBook {
  public:
    // A status read starts when none is in flight for the path's current
    // stamp, the path has no record, or its known or unknown record is more
    // than 3 seconds old (a refresh of a known one not already pending). The
    // read's stamp, or none when no read is due.
    std::optional<CloudStamp> begin_read(const std::string& path, CloudInstant now);
    // A read's answer. True when the view should redraw: the record became
    // known or its status changed. Stale answers and answers for a path
    // being downloaded change nothing.
    bool finish_read(const std::string& path, CloudStamp stamp, CloudStatus status, CloudInstant now);
    // Starts the download of a known online-only item; none for any other.
    // Reads in flight for the path become stale.
    std::optional<CloudStamp> begin_download(const std::string& path);
    bool is_current(const std::string& path, CloudStamp stamp) const;
    // A download's end: the record becomes known (`last`), or unknown when
    // the item stopped being a cloud item. False, and nothing changed, when stale.
    bool finish_download(const std::string& path, CloudStamp stamp, CloudDownloadEnd end, CloudStatus last,
                         CloudInstant now);
    // Every record and every read in flight forgotten; tasks started before
    // find their stamps changed.
    void reset();

    const CloudItemState* find(const std::string& path) const;
    // "none", "reading", "offline", "local", "unknown" or "downloading".
    std::string_view status_name(const std::string& path) const;

  private:
    CloudStamp stamp_of(const std::string& path) const;

    std::unordered_map<std::string, CloudItemState> records_;
    std::unordered_map<std::string, std::uint64_t> generations_;
    std::unordered_map<std::string, CloudStamp> reading_;
    std::uint64_t epoch_ = 0;
};

// The panel's words for a record: the status and, for an online-only item,
// the action that downloads it; none for no record, a first read, or an item
// that is not a cloud item.
struct CloudTexts {
    TextId status = 0;
    std::optional<TextId> action;
    bool pending = false; // online only or downloading: drawn in the muted colour
};
std::optional<CloudTexts> cloud_status_texts(const CloudItemState* state);

// One check of a download under way: the status, and the provider's reason
// when the item is not local and the reason still holds after a second read.
struct CloudCheck {
    CloudStatus status = CloudStatus::offline;
    std::optional<std::string> error;
};
CloudCheck check_cloud_download(const CloudProvider& provider, std::string_view path);

inline constexpr std::uint32_t cloud_download_checks = 900;
inline constexpr std::chrono::seconds cloud_check_interval{2};

} // namespace vorna::core
