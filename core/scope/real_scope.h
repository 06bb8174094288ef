// The real scope: whether a path lies at or under a root on the real file
// system. Names that differ only in letter case count as one entry unless the
// folder that would hold them lists both; the scope keeps the listings it
// took, checked against each folder's identity on disk. A scope belongs to
// one thread, serves one question and is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/scope/borrow_cell.h"
#include "core/scope/walk_result.h"

namespace vorna::core {

using NameSet = std::set<std::string>;
// Whether a walk may go on inside a folder.
using FolderPredicate = std::function<bool(std::string_view folder)>;
// A folder's entry names; none when it cannot be read.
using FolderLister = std::function<std::optional<NameSet>(std::string_view folder)>;
// Whether two names in a folder are two different entries.
using DistinctNames = std::function<bool(std::string_view folder, std::string_view a, std::string_view b)>;
// Whether a leading part of a path and a root name one entry.
using SameEntry = std::function<bool(std::string_view prefix, std::string_view root)>;

class ComparedPath;
class PreparedRoots;

// The entry names of a folder (invalid UTF-8 replaced); none when the folder
// cannot be opened.
std::optional<NameSet> read_dir_names(std::string_view folder);

struct CachedListing {
    bool has_identity = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtime_secs = 0;
    std::int64_t mtime_nanos = 0;
    std::optional<NameSet> names;
};

// The real location of a root against its text.
struct RootChange {
    enum class Kind : std::uint8_t { Changed, Same, NotFolder };
    Kind kind = Kind::NotFolder;
    std::string path; // Changed only
    bool operator==(const RootChange&) const = default;
};

class RealScope {
public:
    RealScope(std::vector<std::string> mounts, FolderPredicate may_enter, FolderLister list_names);
    // Over the given remote mount points, admitting every folder, listing with `read_dir_names`.
    static RealScope standard(std::vector<std::string> mounts);

    std::vector<std::string> mounts;
    FolderPredicate may_enter;
    FolderLister list_names;
    // Set when may_enter admits every folder whatever the disk holds (as over
    // the local file system). Without mount points and covered folders a
    // verdict then cannot depend on where a path leads, so it takes no walk.
    bool admits_every_folder = false;

    // Whether every path is Inside against these covered folders, wherever it leads.
    bool admits_every_path(std::span<const std::string> covered) const {
        return admits_every_folder && mounts.empty() && covered.empty();
    }

    // The folder's listing (cached per folder text, taken again when the
    // folder's identity or modification time changed) holds both names / the name.
    bool lists_both_names(std::string_view folder, std::string_view a, std::string_view b) const;
    bool folder_lists_name(std::string_view folder, std::string_view name) const;

    // The path lies at or under one of the mount points; records which.
    bool root_containing(std::string_view path, MountCrossing& record) const;

    // Both resolve to one device and inode (false when either has no identity).
    bool same_real_entry(std::string_view a, std::string_view b) const;
    bool within_any_root(std::string_view path, std::span<const std::string> roots) const;
    // The same for a path and roots already in their compared forms.
    bool within_any_root(const ComparedPath& path, const PreparedRoots& roots) const;
    // Whether a and b are two entries of the folder's real location.
    bool distinct_in_real_folder(std::string_view folder, std::string_view a, std::string_view b,
                                 std::span<const std::string> skip_roots) const;
    // Letter case is tolerated only where the root lies on a remote mount.
    bool is_under_root(std::string_view path, std::string_view root, std::span<const std::string> skip_roots) const;
    ScopeVerdict classify(std::string_view path, std::span<const std::string> covered) const;

    // Real locations of folders and roots (see real_locations.h).
    std::optional<std::string> real_local_folder_path(std::string_view path,
                                                      std::span<const std::string> stop_roots) const;
    std::optional<std::string> real_folder_path(std::string_view path, std::span<const std::string> stop_roots) const;
    RootChange real_root_change(std::string_view path, std::span<const std::string> stop_roots) const;
    std::vector<std::string> linked_root_targets(std::span<const std::string> folders) const;
    std::vector<std::string> rebased_roots(std::string_view path, const WalkOutcome& outcome,
                                           std::span<const std::string> roots) const;
    std::vector<std::string> expand_roots(std::string_view path, std::span<const std::string> roots) const;
    // The folder's real folder (normalised; links and mount spellings
    // resolved) with the other folders as stop roots; none when it cannot be resolved.
    std::optional<std::string> collect_folders(std::string_view folder, std::span<const std::string> others) const;

private:
    const std::optional<NameSet>& cached_names(std::string_view folder,
                                               BorrowCell<std::unordered_map<std::string, CachedListing>>::Borrow&) const;

    mutable BorrowCell<std::unordered_map<std::string, CachedListing>> listing_cache_;
};

// The path lies at or under the root; a letter-case difference in a piece
// counts as the same entry unless distinct calls the two names different.
bool path_within_root(std::string_view path, std::string_view root, const DistinctNames& distinct);
// The same with the scope's listings deciding.
bool path_within_root(std::string_view path, std::string_view root, const RealScope& scope);
// The path lies at or under the root; a letter-case difference is settled by
// asking same for the path's leading part and the root.
bool path_within_root_by(std::string_view path, std::string_view root, const SameEntry& same);

} // namespace vorna::core
