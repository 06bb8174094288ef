// Finding files by name anywhere under home: a background walk keeps an
// in-memory snapshot of every name there (folded once), and queries scan it
// for folded words. Never written to disk; each desktop-services object has
// its own index, empty until its first walk ends.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/file_info.h"

namespace vorna::platform {

struct NameRecord {
    std::string path;        // invalid UTF-8 replaced
    std::string folded_name; // fold_text of the last component
    bool is_folder = false;
};

inline constexpr std::size_t name_index_record_limit = 400'000;
inline constexpr int name_index_depth_limit = 12;
inline constexpr auto name_index_refresh_interval = std::chrono::seconds(300);
inline constexpr auto name_index_first_wait = std::chrono::seconds(3);
inline constexpr std::size_t name_index_least_results = 120;

// HOME when set and not empty; nothing otherwise.
std::vector<std::string> name_index_roots();

// Whether a name is neither recorded nor walked into: hidden names and the
// big tool-made folders (node_modules, __pycache__, ...).
bool is_name_left_out_of_index(std::string_view name);

class NameIndex : public std::enable_shared_from_this<NameIndex> {
public:
    using Snapshot = std::shared_ptr<const std::vector<NameRecord>>;

    static std::shared_ptr<NameIndex> create() { return std::shared_ptr<NameIndex>(new NameIndex()); }

    // Starts a walk of the roots on the "vorna-name-index" thread unless one
    // runs or the last ended at most 300 seconds ago; never waits for it.
    void refresh(const std::vector<std::string>& roots);
    // Items whose folded name holds every word of the query (filter words
    // removed, kind: words applied), in snapshot order, at most the larger
    // of limit and 120. Waits up to 3 seconds for a first snapshot.
    std::vector<FileInfo> query(std::string_view text, std::size_t limit);

    // The current snapshot (none before the first walk ends).
    Snapshot snapshot() const;
    bool walking() const { return walking_.load(); }

    // The walker's body; builds a snapshot of the roots and stores it.
    static void walk(const std::shared_ptr<NameIndex>& index, const std::vector<std::string>& roots);
    // The records of a walk of the roots, without storing them.
    static std::vector<NameRecord> collect(const std::vector<std::string>& roots);

private:
    NameIndex() = default;

    mutable std::mutex mutex_;
    Snapshot snapshot_;
    std::optional<std::chrono::steady_clock::time_point> last_finished_;
    std::atomic<bool> walking_{false};
};

} // namespace vorna::platform
