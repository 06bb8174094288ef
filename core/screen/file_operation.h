// A request to change the file system, as the screen state hands it to the
// transfer queue: what to do, with which items, and where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorna::core {

// A second entry beside an item to be trashed that must still be the same
// regular file when the item goes.
struct TrashCompanion {
    std::string name;
    std::string fingerprint;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const TrashCompanion&, const TrashCompanion&) = default;
};

// The identity of an item captured by the tool that proposed trashing it.
struct TrashTarget {
    std::string folder; // absolute path of the folder holding the item
    std::string name;
    std::string fingerprint; // "File|Folder|Link|Other:birth:modified:size"
    std::optional<TrashCompanion> companion;
    std::uint64_t folder_device = 0;
    std::uint64_t folder_inode = 0;
    std::uint64_t item_device = 0;
    std::uint64_t item_inode = 0;

    friend bool operator==(const TrashTarget&, const TrashTarget&) = default;
};

enum class FileOperationKind : std::uint8_t {
    copy = 0,
    move = 1,
    duplicate = 2,
    rename = 3,
    trash = 4,
    trash_recorded = 5, // move to the Trash with recorded identities
};

struct FileOperation {
    FileOperationKind kind = FileOperationKind::copy;
    std::uint8_t conflict = 0; // the conflict choice of copy and move
    std::vector<std::string> items;
    std::string destination;             // copy and move: the target folder
    std::vector<std::string> names;      // copy, move (may be shorter), rename (parallel)
    std::vector<TrashTarget> targets;    // trash_recorded: parallel to the items

    friend bool operator==(const FileOperation&, const FileOperation&) = default;
};

} // namespace vorna::core
