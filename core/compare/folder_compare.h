// Comparing two folder trees: both are read completely, every item with a
// fingerprint (to notice it changing while it is read) and a content digest
// (to decide sameness), and merged into ordered rows. The result is the only
// input a sync run accepts, and the run re-checks both trees against it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compare/sync_error.h"
#include "core/compare/tree_map.h"
#include "core/fs/dir_handle.h"
#include "core/fs/item_kind.h"
#include "core/fs/local_file_system.h"

namespace vorna::core {

// The entries of a tree map at or below one folder, in key order: the
// folder itself under the empty key, each other entry by its key below the
// folder ("a/b" under "a" is "b"; "ab/c" is not under "a").
struct SyncEntryWalk {
    const TreeMap* map = nullptr;
    std::string folder;
    std::size_t at = 0;
    std::string path; // of the entry at `at`, reused
    static SyncEntryWalk under(const TreeMap& map, std::string_view folder);
};
// The key below the folder and the index in the map of the next entry.
std::optional<std::pair<std::string, std::size_t>> next_sync_entry_under(SyncEntryWalk& walk);

enum class RowKind : std::uint8_t { Same = 0, LeftOnly = 1, RightOnly = 2, Differs = 3 };

struct SyncRow {
    // Into the text of the result that holds the row (or text that lives as
    // long): a million rows need no string of their own each.
    std::string_view path;
    bool is_folder = false; // stands for a whole folder whose contents get no rows
    bool has_links = false; // a link or other item at or below it: never copied
    RowKind kind = RowKind::Same;
    bool operator==(const SyncRow&) const = default;
};

struct CompareResult {
    std::string left; // canonical absolute paths
    std::string right;
    std::vector<SyncRow> rows;
    // (side: 0 left, 1 right; relative path) of work folders left out of the scan.
    std::vector<std::pair<std::uint8_t, std::string>> excluded_work_folders;
    TreeMap left_entries;
    TreeMap right_entries;
    // The paths the rows point into; copies of the result share them.
    std::vector<std::shared_ptr<const char[]>> row_text;
};

// Reads both trees (the left one completely first) and merges them.
SyncResult<CompareResult> compare_folders(const LocalFileSystem& fs, std::string_view left, std::string_view right);

// The tree below an open root, the root itself under "", and the relative
// paths of the work folders left out.
struct ScannedTree {
    TreeMap entries;
    std::vector<std::string> excluded;
};
SyncResult<ScannedTree> scan_tree(const DirHandle& root);

// The walk. Depth is unlimited, yet only a bounded number of folders stay
// open: a folder closed on the way down is reopened by name from its nearest
// open ancestor, its identity checked, when the walk comes back to it.
SyncResult<void> scan_folder(const DirHandle& dir, std::string_view parent, TreeMap::Builder& map,
                             std::vector<std::string>& excluded);
// One entry of an open folder with its whole subtree.
SyncResult<void> scan_entry(const DirHandle& dir, std::string_view name, std::string_view rel,
                            TreeMap::Builder& map, std::vector<std::string>& excluded);

// The content digest (content_hash.h) of the bytes from the file's position
// to its end, as 32 lowercase hex digits; Changed when the length read or the size afterwards
// is not the expected size.
SyncResult<std::string> content_digest(int fd, std::uint64_t expected_size);

// Whether the entry at rel, or anything below it, is a Link or Other.
bool subtree_has_link(const TreeMap& map, std::string_view rel);

// "name" under "", else "parent/name".
std::string child_key(std::string_view key, std::string_view name);

// How many folders a walk keeps open at most.
inline constexpr std::size_t open_folder_limit = 32;

} // namespace vorna::core
