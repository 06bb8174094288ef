#include "core/search/folder_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>

#include "core/fs/folder_listing.h"
#include "core/fs/parallel_items.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "core/scope/exclusions.h"
#include "core/scope/path_forms.h"
#include "core/scope/prepared_roots.h"
#include "core/scope/real_locations.h"
#include "core/scope/real_scope.h"
#include "core/scope/root_lists.h"
#include "core/scope/scope_walk.h"
#include "core/text/kind_names.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, 21> package_extensions = {
    "app",     "xpc",   "key",       "kext",     "rtfd",       "mpkg",        "appex",
    "saver",   "pages", "bundle",    "plugin",   "numbers",    "prefpane",    "framework",
    "xcodeproj", "tvlibrary", "xcarchive", "playground", "xcworkspace", "musiclibrary", "photoslibrary"};

// The time the file system is given to say whether a folder is to be kept out.
constexpr std::chrono::seconds folder_probe_limit{2};

// The most folders taken from the front of the queue to be listed together
// on several threads before they are visited in turn: the listings are most
// of a walk's time and wait on the kernel, while the visits stay in order.
constexpr std::size_t listing_batch = 256;

bool within_any_folder(std::string_view path, std::span<const std::string> folders) {
    return std::ranges::any_of(folders, [&](const std::string& folder) { return path_within(path, folder); });
}

bool is_missing_kind(ErrorKind kind) { return kind == ErrorKind::NotFound || kind == ErrorKind::NotADirectory; }

// One walk's state: the report it builds and the scope it asks.
class SearchWalk {
public:
    SearchWalk(const LocalFileSystem& fs, std::string_view start, const FolderSearchOptions& options,
               const std::atomic<bool>& cancel, FolderSearchObserver& observer, std::span<const std::string> mounts,
               FolderSearchSink& sink)
        : fs_(fs), start_(start), options_(options), cancel_(cancel), observer_(observer), mounts_(mounts),
          sink_(sink), pattern_base_(options.pattern_base ? *options.pattern_base : std::string(start)),
          scope_(std::vector<std::string>(mounts.begin(), mounts.end()),
                 [&fs](std::string_view folder) { return !fs.timed_probe(folder, folder_probe_limit); },
                 [&fs](std::string_view folder) { return std::optional<NameSet>(fs.read_dir_names(folder)); }) {
        scope_.admits_every_folder = !fs.may_keep_folders_out();
    }

    FolderSearchReport run();

private:
    bool cancelled() const { return cancel_.load(std::memory_order_acquire); }
    bool inside(std::string_view path) const { return scope_.classify(path, folders_) == ScopeVerdict::Inside; }
    void skip_folder(std::string_view folder, bool count_error) {
        if (count_error) ++report_.errors;
        report_.skipped_folders.emplace_back(folder);
    }
    bool resolve_exclusions();
    std::optional<std::string> real_location_of(const std::string& folder) const;
    ScopeVerdict child_verdict(const std::optional<std::string>& folder_real, std::string_view name);
    // A folder's listing as the listing interface gave it, and where it was
    // taken when the interface tells.
    struct Listing {
        FsResult<std::optional<std::vector<FsEntry>>> entries;
        std::string in_place;
    };
    // Lists into `spare`, whose records serve again, with the lister of
    // folders outside the kept-out ones that `outside` holds (made when
    // first needed).
    Listing fetch(const std::string& folder, std::unique_ptr<LocalFileSystem::ListingOutsideRoots>& outside,
                  std::vector<FsEntry> spare) const;
    // Lists the first `count` folders of the queue together into
    // `listings_`, moving them to `batch_`; once the walk is cancelled, no
    // further folder is listed (`listed_` tells which were).
    void fetch_batch(std::size_t count);
    enum class Visit : std::uint8_t { Next, End };
    // Judges a listed folder and visits its children.
    Visit visit(const std::string& folder, bool is_start, Listing& listing, std::vector<FsEntry>& spare);
    bool settled_by(const std::optional<std::string>& folder_real, const Listing& listing) const;
    // The entries, or none when the listing failed (recorded in the report).
    std::optional<std::vector<FsEntry>> take(const std::string& folder, bool is_start, Listing& listing);
    void listing_failed(const std::string& folder, bool is_start, const FsError& error);
    Entry entry_of(FsEntry& child, bool is_file, const std::optional<std::uint64_t>& target_size, bool target_read);
    // The last parent asked about, and whether it was clear of the kept-out folders.
    struct ClearParent {
        std::string parent;
        bool asked = false;
        bool clear = false;
    };
    bool clear_of_kept_out(std::string_view folder, ClearParent& last);
    // `ExcludeRules::is_excluded` of the child at `path_`. Its folder was
    // entered, so no pattern matches the folder: only the runs that end with
    // the child's name are new.
    bool excluded_by_pattern(const std::string& folder, std::string_view name,
                             std::optional<std::vector<std::string>>& folder_parts) const;
    // False when the walk ends.
    bool visit_children(const std::string& folder, const std::optional<std::string>& folder_real,
                        std::vector<FsEntry>& children);
    FolderSearchReport end(SearchStop stop) {
        report_.stop = stop;
        return std::move(report_);
    }

    const LocalFileSystem& fs_;
    std::string start_;
    const FolderSearchOptions& options_;
    const std::atomic<bool>& cancel_;
    FolderSearchObserver& observer_;
    std::span<const std::string> mounts_;
    FolderSearchSink& sink_;
    std::string pattern_base_;
    // The number of its path components, for the name patterns.
    std::size_t base_components_ = 0;
    RealScope scope_;
    ExcludeRules rules_;
    // The excluded folders: the absolute entries of the options, then those
    // found while resolving them on disk.
    std::vector<std::string> folders_;
    // The same, ready for the tests of each child.
    PreparedRoots kept_out_;
    // The excluded folders on local file systems, which the listings leave out;
    // found once, since finding them probes the disk.
    std::vector<std::string> local_folders_;
    // Lists folders outside those, resolving them once for the walk (only
    // walks without such folders list on several threads).
    std::unique_ptr<LocalFileSystem::ListingOutsideRoots> outside_;
    std::deque<std::string> queue_;
    // Where the start folder really lies, when its walk from the root got there.
    std::optional<std::string> start_real_;
    FolderSearchReport report_;
    // The child being visited, and where it really lies: kept from child to
    // child, so that joining a name reuses the buffers.
    std::string path_;
    std::string real_path_;
    // The folders listed together, their listings and, after their visits,
    // their records, which the next listings refill.
    std::vector<std::string> batch_;
    std::vector<Listing> listings_;
    std::vector<char> listed_;
    std::vector<std::vector<FsEntry>> spare_entries_;
    // For the folders as written and for their real places.
    ClearParent clear_parent_;
    ClearParent clear_real_parent_;
    // Names first when the sink refuses most children by their names alone.
    bool names_first_ = sink_.refuses_by_name();
};

FolderSearchReport SearchWalk::run() {
    if (cancelled()) return end(SearchStop::Cancelled);
    SearchExclusions exclusions = SearchExclusions::compile(options_.excluded);
    rules_ = std::move(exclusions.rules);
    folders_ = std::move(exclusions.folders);
    if (!rules_.empty() && rules_.is_excluded(pattern_base_, start_)) return end(SearchStop::Exhausted);
    if (!rules_.empty()) base_components_ = path_components(pattern_base_).size();

    ExclusionFilter filter(
        start_, {}, std::vector<std::string>(mounts_.begin(), mounts_.end()),
        [folders = folders_](std::string_view path) { return within_any_folder(path, folders); },
        [this](std::string_view path) { return fs_.timed_probe(path, folder_probe_limit); });
    switch (filter.verdict(start_)) {
    case ExclusionVerdict::Excluded: return end(SearchStop::Exhausted);
    case ExclusionVerdict::Skipped: skip_folder(start_, false); return end(SearchStop::Exhausted);
    case ExclusionVerdict::Blocked: skip_folder(start_, true); return end(SearchStop::Exhausted);
    case ExclusionVerdict::Included: break;
    }
    if (!resolve_exclusions()) return end(SearchStop::Exhausted);

    queue_.push_back(start_);
    spare_entries_.resize(1);
    bool is_start = true;
    while (!queue_.empty()) {
        // One folder at a time where the file system may keep a folder out (a
        // mount that no longer answers), which is then never listed, and
        // where folders are kept out of the walk: their lister opens each
        // folder below its parent's real place when it listed that parent
        // itself, which listers on several threads seldom have, and resolving
        // each whole path costs more than the threads save.
        if (!scope_.admits_every_folder || !local_folders_.empty()) {
            const std::string folder = std::move(queue_.front());
            queue_.pop_front();
            const bool first = std::exchange(is_start, false);
            if (cancelled()) return end(SearchStop::Cancelled);
            // Only the blocked verdict keeps a folder out here: exclusions
            // were applied when the folder was met as a child.
            if (!scope_.admits_every_folder && filter.verdict(folder) == ExclusionVerdict::Blocked) {
                skip_folder(folder, true);
                continue;
            }
            Listing listing = fetch(folder, outside_, std::move(spare_entries_[0]));
            if (visit(folder, first, listing, spare_entries_[0]) == Visit::End) return std::move(report_);
            continue;
        }
        // The folders at the front of the queue are listed together; their
        // visits then run in the queue's order on this thread, so the items
        // handed on, the report and where the walk stops are those of a walk
        // that lists each folder in its turn.
        const std::size_t count = std::min(queue_.size(), listing_batch);
        fetch_batch(count);
        for (std::size_t at = 0; at < count; ++at) {
            const bool first = std::exchange(is_start, false);
            if (cancelled() || listed_[at] == 0) return end(SearchStop::Cancelled);
            if (visit(batch_[at], first, listings_[at], spare_entries_[at]) == Visit::End) return std::move(report_);
        }
    }
    return end(SearchStop::Exhausted);
}

void SearchWalk::fetch_batch(std::size_t count) {
    batch_.clear();
    for (std::size_t at = 0; at < count; ++at) {
        batch_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    if (spare_entries_.size() < count) spare_entries_.resize(count);
    listings_.clear();
    listings_.resize(count);
    listed_.assign(count, 0);
    (void)check_items_in_parallel(count, parallel_worker_count(count), [&](unsigned, std::size_t at) -> FsResult<bool> {
        if (cancelled()) return false;
        listings_[at] = fetch(batch_[at], outside_, std::move(spare_entries_[at]));
        listed_[at] = 1;
        return true;
    });
}

// The folder is judged after it was listed, so one walk sees it as both a
// walk before and one after the listing would: a change until then shows. A
// listing taken in the folder's real place, below its parent with no link on
// the way, settles it without a walk: its place was judged when it was met.
SearchWalk::Visit SearchWalk::visit(const std::string& folder, bool is_start, Listing& listing,
                                    std::vector<FsEntry>& spare) {
    const std::optional<std::string> folder_real = real_location_of(folder);
    if (!settled_by(folder_real, listing) && !inside(folder)) {
        skip_folder(folder, true);
        return Visit::Next;
    }
    std::optional<std::vector<FsEntry>> children = take(folder, is_start, listing);
    if (!children) return Visit::Next;
    if (is_start) report_.start_listed = true;
    if (!visit_children(folder, folder_real, *children)) return Visit::End;
    spare = std::move(*children);
    return Visit::Next;
}

// Links among the excluded folders are followed to where they lead, and
// excluded folders reached through links inside the start folder are written
// under the start folder, so that no spelling of them is walked.
bool SearchWalk::resolve_exclusions() {
    report_.extra_excluded = scope_.linked_root_targets(folders_);
    std::vector<std::string> stop_roots = folders_;
    stop_roots.insert(stop_roots.end(), report_.extra_excluded.begin(), report_.extra_excluded.end());
    const ScopeWalkResult walked = walk_scope_folders(scope_, start_, stop_roots);
    if (walked.outcome.is_real() && !walked.entered_mount) start_real_ = walked.outcome.path;
    for (std::string& root : scope_.rebased_roots(start_, walked.outcome, stop_roots)) {
        if (std::ranges::find(report_.extra_excluded, root) == report_.extra_excluded.end())
            report_.extra_excluded.push_back(std::move(root));
    }
    folders_.insert(folders_.end(), report_.extra_excluded.begin(), report_.extra_excluded.end());
    kept_out_ = PreparedRoots(folders_);
    local_folders_ = mounts_.empty() ? folders_ : drop_remote_folders(fs_, folders_, mounts_);
    return !within_any_folder(start_, folders_);
}

SearchWalk::Listing SearchWalk::fetch(const std::string& folder,
                                      std::unique_ptr<LocalFileSystem::ListingOutsideRoots>& outside,
                                      std::vector<FsEntry> spare) const {
    // Remote mount points directly inside the folder are left out by name,
    // excluded folders by where they lie.
    const std::vector<std::string> mount_names =
        mounts_.empty() ? std::vector<std::string>{} : direct_child_names(folder, mounts_);
    const std::vector<std::string>& local_folders = local_folders_;
    Listing listing;
    auto& listed = listing.entries;
    if (!local_folders.empty()) {
        if (!outside) outside = fs_.list_outside_roots(local_folders);
        // Into an earlier folder's records: their names' room serves again.
        std::vector<FsEntry> entries = std::move(spare);
        auto read = outside->list_into(folder, mount_names, names_first_, listing.in_place, entries);
        if (!read)
            listed = std::unexpected(std::move(read.error()));
        else if (*read)
            listed = std::optional<std::vector<FsEntry>>(std::move(entries));
        else
            listed = std::optional<std::vector<FsEntry>>();
    } else if (!mount_names.empty()) {
        listed = fs_.read_dir_filtered(local_folders, folder, mount_names);
    } else if (names_first_) {
        // Into an earlier folder's records: their names' room serves again.
        std::vector<FsEntry> entries = std::move(spare);
        if (auto read = fs_.read_dir_names_first_into(folder, entries))
            listed = std::optional<std::vector<FsEntry>>(std::move(entries));
        else
            listed = std::unexpected(std::move(read.error()));
    } else if (auto plain = fs_.read_dir(folder)) {
        listed = std::optional<std::vector<FsEntry>>(std::move(*plain));
    } else {
        listed = std::unexpected(std::move(plain.error()));
    }
    return listing;
}

bool SearchWalk::settled_by(const std::optional<std::string>& folder_real, const Listing& listing) const {
    if (listing.in_place.empty() || !scope_.admits_every_folder || !mounts_.empty()) return false;
    if (!listing.entries || !*listing.entries) return false;
    return folder_real && *folder_real == listing.in_place;
}

std::optional<std::vector<FsEntry>> SearchWalk::take(const std::string& folder, bool is_start, Listing& listing) {
    auto& listed = listing.entries;
    if (!listed) {
        listing_failed(folder, is_start, listed.error());
        return std::nullopt;
    }
    if (!*listed) skip_folder(folder, true);
    return std::move(*listed);
}

void SearchWalk::listing_failed(const std::string& folder, bool is_start, const FsError& error) {
    ++report_.errors;
    if (is_permission_denied_message(error.display_text())) {
        report_.denied_folders.push_back(folder);
        skip_folder(folder, false);
        return;
    }
    // An error of the file-system layer's own (no system error number) on the
    // start folder comes from the exclusions, not from the folder.
    if (!inside(folder) || (is_start && !folders_.empty() && error.code == 0)) {
        skip_folder(folder, false);
        return;
    }
    bool gone = false;
    if (is_missing_kind(error.kind)) {
        const FsResult<FsItemKind> kind = fs_.item_kind(folder);
        gone = !kind && is_missing_kind(kind.error().kind);
    }
    if (!gone) skip_folder(folder, false);
    if (is_start) report_.first_error = listing_error_text(UiLanguage::Korean, error);
}

// The walk enters only folders that are no links, so a folder's real
// location is the start's real location with the same names below it.
std::optional<std::string> SearchWalk::real_location_of(const std::string& folder) const {
    if (!start_real_ || !folder.starts_with(start_)) return std::nullopt;
    std::string_view below = std::string_view(folder).substr(start_.size());
    while (below.starts_with('/')) below.remove_prefix(1);
    return below.empty() ? *start_real_ : join_path(*start_real_, below);
}

// The verdict a walk from the root would give the child at `path_` that is
// no link: the walk would pass its folder, just found inside the scope, and
// add one plain name. So only the child's own place is judged, without a
// system call for each component of its path.
ScopeVerdict SearchWalk::child_verdict(const std::optional<std::string>& folder_real, std::string_view name) {
    if (!folder_real || scope_.admits_every_path(folders_)) return scope_.classify(path_, folders_);
    join_path_to(*folder_real, name, real_path_);
    if (!mounts_.empty()) {
        MountCrossing crossing;
        if (scope_.root_containing(real_path_, crossing)) return ScopeVerdict::RemoteMount;
    }
    if (!kept_out_.empty()) {
        const ComparedPath real(real_path_);
        if (scope_.within_any_root(real, kept_out_) || kept_out_.hold_exactly(real)) return ScopeVerdict::Covered;
    }
    if (!scope_.may_enter(real_path_) || !scope_.may_enter(path_)) return ScopeVerdict::Outside;
    return ScopeVerdict::Inside;
}

// `PreparedRoots::clear_of` of the folder, asked of its parent first: every
// folder below one clear of the kept-out folders is clear of them, and the
// walk takes the folders of one parent one after the other.
bool SearchWalk::clear_of_kept_out(std::string_view folder, ClearParent& last) {
    if (kept_out_.empty()) return true;
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
        const std::string_view parent = folder.substr(0, slash);
        if (!last.asked || last.parent != parent) {
            last.parent.assign(parent);
            last.clear = kept_out_.clear_of(parent);
            last.asked = true;
        }
        if (last.clear) return true;
    }
    return kept_out_.clear_of(folder);
}

bool SearchWalk::excluded_by_pattern(const std::string& folder, std::string_view name,
                                     std::optional<std::vector<std::string>>& folder_parts) const {
    // A path in the other form splits at other separators: tested whole.
    if (is_windows_style_path(folder)) return rules_.is_excluded(pattern_base_, path_);
    if (!folder_parts) folder_parts = path_components(folder);
    return rules_.excludes_child(base_components_, *folder_parts, name);
}

// The entry handed on for a child: its details are read only now, for the
// few children that are handed on whole.
Entry SearchWalk::entry_of(FsEntry& child, bool is_file, const std::optional<std::uint64_t>& target_size,
                           bool target_read) {
    (void)fs_.read_entry_details(path_, child);
    Entry entry = Entry::make(path_, is_file);
    entry.kind_label = kind_text_id(child.name, is_file);
    if (target_read) entry.size = target_size;
    else if (child.kind != FsItemKind::Folder) entry.size = child.size;
    entry.modified = child.modified;
    entry.hidden = entry.hidden || child.hidden;
    return entry;
}

bool SearchWalk::visit_children(const std::string& folder, const std::optional<std::string>& folder_real,
                                std::vector<FsEntry>& children) {
    // The kept-out folders are fixed for the walk: when none lies at, above
    // or below this folder, the tests of each child's path against them all
    // answer no, and so do those of its real path when no mount point or
    // refused folder is there to meet; only links are then judged one by one.
    const bool path_clear = clear_of_kept_out(folder, clear_parent_);
    const bool real_clear = folder_real && mounts_.empty() && scope_.admits_every_folder &&
                            clear_of_kept_out(*folder_real, clear_real_parent_);
    // Split at the first child that meets the name patterns.
    std::optional<std::vector<std::string>> folder_parts;
    for (FsEntry& child : children) {
        if (cancelled()) {
            report_.stop = SearchStop::Cancelled;
            return false;
        }
        if ((child.hidden || child.name.starts_with('.')) && !options_.show_hidden) continue;
        // A plain file where nothing is kept out and every real place is
        // inside is settled by its name alone: most such children are then
        // refused by the sink without their path ever being joined.
        const bool plain = child.kind != FsItemKind::Folder && child.kind != FsItemKind::Link;
        const bool settled = plain && path_clear && real_clear;
        if (!settled) join_path_to(folder, child.name, path_);
        bool is_file = true;
        bool enter = false;
        // A link inside the scope shows as what its target is.
        bool target_read = false;
        std::optional<std::uint64_t> target_size;
        std::optional<ScopeVerdict> verdict;
        if (child.kind == FsItemKind::Folder) {
            is_file = false;
            enter = !is_package_folder_name(child.name);
        } else if (child.kind == FsItemKind::Link) {
            // A link is never entered; inside the scope its target decides
            // whether it shows as a folder, and gives a file its size.
            verdict = scope_.classify(path_, folders_);
            struct stat target{};
            if (*verdict == ScopeVerdict::Inside && ::stat(path_.c_str(), &target) == 0) {
                target_read = true;
                is_file = !S_ISDIR(target.st_mode);
                if (is_file) target_size = static_cast<std::uint64_t>(target.st_size);
            }
        }

        if (!path_clear) {
            const ComparedPath child_path(path_);
            if (kept_out_.hold_exactly(child_path)) continue;
            if (enter && scope_.within_any_root(child_path, kept_out_)) continue;
        }
        if (!is_file && !rules_.empty() && excluded_by_pattern(folder, child.name, folder_parts)) continue;

        if (!verdict) verdict = real_clear ? ScopeVerdict::Inside : child_verdict(folder_real, child.name);
        switch (*verdict) {
        case ScopeVerdict::Inside: {
            std::optional<Entry> entry;
            if (enter) {
                if (observer_.skips_folders()) {
                    entry = entry_of(child, is_file, target_size, target_read);
                    if (observer_.skip_folder(*entry)) continue;
                }
                queue_.push_back(path_);
            }
            ++report_.visited;
            // Most items of a name search are refused by their name alone:
            // those are counted without an entry or a read of their details.
            if (sink_.may_take(folder, child.name)) {
                if (settled) join_path_to(folder, child.name, path_);
                if (!entry) entry = entry_of(child, is_file, target_size, target_read);
                if (sink_.take(std::move(*entry))) {
                    report_.stop = SearchStop::SinkStopped;
                    return false;
                }
            }
            if (report_.visited >= options_.max_visited) {
                report_.stop = SearchStop::VisitLimit;
                return false;
            }
            continue;
        }
        case ScopeVerdict::Covered:
        case ScopeVerdict::RemoteMount:
        case ScopeVerdict::Outside: break;
        }
        // A child outside the scope may mean the folder itself has left it.
        if (!inside(folder)) {
            skip_folder(folder, true);
            return true;
        }
        if (*verdict == ScopeVerdict::RemoteMount) skip_folder(path_, false);
        else if (*verdict == ScopeVerdict::Outside) skip_folder(path_, true);
    }
    return true;
}

} // namespace

bool is_package_folder_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string extension = lower_case(name.substr(dot + 1));
    return std::ranges::find(package_extensions, extension) != package_extensions.end();
}

bool is_permission_denied_message(std::string_view text) {
    const std::string lowered = ascii_lower(text);
    return lowered.find("operation not permitted") != std::string::npos ||
           lowered.find("os error 1)") != std::string::npos;
}

FolderSearchReport search_folders(const LocalFileSystem& fs, std::string_view start, const FolderSearchOptions& options,
                                  const std::atomic<bool>& cancel, FolderSearchObserver& observer,
                                  std::span<const std::string> mounts, FolderSearchSink& sink) {
    return SearchWalk(fs, start, options, cancel, observer, mounts, sink).run();
}

} // namespace vorna::core
