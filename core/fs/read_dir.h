// Reading a folder into plain entry records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "core/entry/optional_size.h"
#include "core/entry/optional_time.h"
#include "core/fs/fs_error.h"
#include "core/fs/item_kind.h"

namespace vorna::core {

// One record per entry in the kernel's order, without the left-out names
// (compared byte for byte). Entries that vanish while the folder is read are
// skipped; any other failure fails the whole listing.
FsResult<std::vector<FsEntry>> read_dir_entries(std::string_view folder, const std::vector<std::string>& left_out = {});

// A folder read for its listing, in two steps, both on the calling thread.
// `names` is given every entry's name (valid until the read returns) and the
// kind the folder's listing gives it, in the kernel's order, once the folder
// is read, while other threads read the entries' metadata (begun as the first
// names came in); `details` is then given each entry's details in the same
// order (its kind from the status read where the listing gave none), or none
// for an entry that vanished meanwhile.
// On failure the names given count for nothing.
struct ListingName {
    std::string_view name;
    std::optional<FsItemKind> kind;
};
// What a status read gives a listing, in 40 bytes: a large folder's block of
// them is written by the reading threads and read once more by the caller.
struct ListingDetails {
    OptionalSize size; // regular files only
    OptionalTime modified;
    OptionalTime created;
    OptionalTime last_used;
    FsItemKind kind = FsItemKind::Other;
    bool hidden = false;
};
struct ListingVisit {
    std::function<void(std::span<const ListingName> names)> names;
    std::function<void(std::size_t index, const ListingDetails* details)> details;
    // Optional, `blocks` and `block` both or neither: work on the names a
    // block at a time beside the metadata reads. `blocks` is given every name
    // on the calling thread once all are in, before `names`, with the size of
    // the blocks; `block` is then given each block's number and names on any
    // of the threads, beside `names` and the metadata reads, and ahead of the
    // reads still waiting; `blocks_done` is called on the calling thread once
    // `names` and every `block` call have returned, while the metadata may
    // still be read.
    std::function<void(std::span<const ListingName> names, std::size_t block)> blocks;
    std::function<void(std::size_t b, std::span<const ListingName> names)> block;
    std::function<void()> blocks_done;
};
FsResult<void> read_dir_listing(std::string_view folder, const ListingVisit& visit);
// The same over records read already, as any other listing gives them.
void visit_listing_records(const std::vector<FsEntry>& records, const ListingVisit& visit);

// The entries of a folder in the kernel's order with their names and kinds
// only, for a caller that reads the details of the few it keeps with
// `read_entry_details`. An entry the listing leaves untyped, or whose name is
// not valid UTF-8 (its repaired name no longer reaches it), has its details
// read at once, by its own name.
FsResult<std::vector<FsEntry>> read_dir_names_first(std::string_view folder);
// The same for a folder open for listing, read from where it stands.
FsResult<std::vector<FsEntry>> read_dir_names_first(const base::UniqueFd& dir);
// The same into `entries`, which it refills in place: the records, and the
// room their names had, serve again, so that a walk listing folder after
// folder into one vector allocates little. Empty on failure.
FsResult<void> read_dir_names_first_into(std::string_view folder, std::vector<FsEntry>& entries);
FsResult<void> read_dir_names_first_into(const base::UniqueFd& dir, std::vector<FsEntry>& entries);

// Reads the size (of a regular file) and the times of the item at `path`,
// without following a link, into an entry of such a listing, unless it holds
// them already (its modification time says so). False when the item cannot
// be read; the entry is then left as it was.
bool read_entry_details(std::string_view path, FsEntry& entry);

// What a status read of an item tells of the space it takes.
struct ItemUsage {
    std::uint64_t allocated = 0; // bytes on disk: 512-byte blocks times 512
    std::uint64_t device = 0;
    std::uint64_t inode = 0; // 0 when unknown: hard links cannot be told apart then
    std::uint64_t links = 1; // hard links to the item
    bool operator==(const ItemUsage&) const = default;
};

// An entry with its space on disk, when the listing read it.
struct UsageEntry {
    FsEntry entry;
    std::optional<ItemUsage> usage;
    bool operator==(const UsageEntry&) const = default;
};

// `read_dir_entries` with each entry's usage from the same status read.
FsResult<std::vector<UsageEntry>> read_dir_usage_entries(std::string_view folder);

// A raw name with its kind as the folder listing gives it (an entry the
// listing leaves untyped is examined without following links).
struct RawDirEntry {
    std::string name;
    FsItemKind kind = FsItemKind::Other;
};

// The raw entries of a folder in the kernel's order; entries that vanish
// while the folder is read are skipped.
FsResult<std::vector<RawDirEntry>> read_dir_raw_entries(std::string_view folder);

// Calls visit(folder descriptor, raw name) for each entry in the kernel's
// order, until a call fails.
FsResult<void> visit_dir_entries(std::string_view folder,
                                 const std::function<FsResult<void>(int dir_fd, const char* name)>& visit);

// The raw names of a folder's entries in the kernel's order.
FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder);

} // namespace vorna::core
