// The folder search walk: every search that looks at the disk rather than the
// content index visits the folders below a start folder breadth-first,
// honours the exclusions and the scope, and hands every item it meets to a
// sink, which decides what is a hit and may stop the walk. The walk ends on
// the cancel flag or after a number of items, and reports the folders it
// could not search.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/fs/local_file_system.h"

namespace vorna::core {

struct FolderSearchOptions {
    // Absolute entries exclude those folders and everything below them; the
    // others are name patterns, matched below `pattern_base` (the start
    // folder when absent).
    std::vector<std::string> excluded;
    std::optional<std::string> pattern_base;
    // Honoured by the sinks, not by the walk.
    std::uint64_t max_hits = 0;
    // The walk stops once it has handed this many items to the sink.
    std::uint64_t max_visited = 0;
    // The time of the search (epoch seconds), for the sinks' date terms.
    double now = 0;
    // Hidden items are neither handed on nor entered unless this is set.
    bool show_hidden = false;

    bool operator==(const FolderSearchOptions&) const = default;
};

// Why a walk ended.
enum class SearchStop : std::uint8_t {
    Exhausted = 0, // no folder left
    Cancelled = 1,
    SinkStopped = 2,
    VisitLimit = 3,
};

struct FolderSearchReport {
    // Folders whose listing failed for lack of permission (also skipped).
    std::vector<std::string> denied_folders;
    // Folders not searched: unreadable, outside the scope, refused.
    std::vector<std::string> skipped_folders;
    // Folders the walk added to the exclusions while resolving the scope.
    std::vector<std::string> extra_excluded;
    // Why the start folder could not be listed.
    std::optional<std::string> first_error;
    // Hits sent; the walk leaves it at 0 and the sinks' callers fill it in.
    std::uint64_t hits = 0;
    // Items handed to the sink.
    std::uint64_t visited = 0;
    // Folders (and children) that could not be searched.
    std::uint64_t errors = 0;
    bool start_listed = false;
    SearchStop stop = SearchStop::Exhausted;

    bool operator==(const FolderSearchReport&) const = default;
};

// Takes every item the walk hands on (the entry is the sink's from then on);
// answers true to stop the walk.
class FolderSearchSink {
public:
    virtual ~FolderSearchSink() = default;
    virtual bool take(Entry entry) = 0;
    // Asked first about each item the walk is about to hand on, in the walk's
    // order, with its folder and name only: false when take would refuse the
    // item whatever else it is. The walk then counts the item without reading
    // its details or building its entry. Every item may be taken unless
    // overridden.
    virtual bool may_take(std::string_view /*folder*/, std::string_view /*name*/) { return true; }
    // Whether may_take refuses items at all. When it does not, the walk reads
    // every item's details with its folder's listing, which costs less than
    // reading them one by one.
    virtual bool refuses_by_name() const { return false; }
};

// Asked about every folder the walk is about to enter; true keeps the folder
// out entirely (neither handed on nor entered).
class FolderSearchObserver {
public:
    virtual ~FolderSearchObserver() = default;
    virtual bool skip_folder(const Entry& folder) = 0;
    // False when skip_folder answers false for every folder: the walk then
    // enters folders without building their entries first.
    virtual bool skips_folders() const { return true; }
};

// The observer that keeps every folder.
class EnterEveryFolder final : public FolderSearchObserver {
public:
    bool skip_folder(const Entry&) override { return false; }
    bool skips_folders() const override { return false; }
};

// Folders whose extension names a package ("Photos.photoslibrary",
// "Talk.KEY"): handed on like other folders but never entered.
bool is_package_folder_name(std::string_view name);

// Whether a listing error's text says a permission was missing: "operation
// not permitted" or "os error 1)" in any letter case.
bool is_permission_denied_message(std::string_view text);

// The walk; runs on the calling thread until it ends. The cancel flag is
// another thread's to set. `mounts` are the remote mount points to keep out of.
FolderSearchReport search_folders(const LocalFileSystem& fs, std::string_view start, const FolderSearchOptions& options,
                                  const std::atomic<bool>& cancel, FolderSearchObserver& observer,
                                  std::span<const std::string> mounts, FolderSearchSink& sink);

} // namespace vorna::core
