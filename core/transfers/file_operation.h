// A file operation as the explorer requests it: what the transfer runner is
// asked to do with a list of items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorna::core {

enum class OperationKind : std::uint8_t {
    Copy = 0,
    Move = 1,
    Duplicate = 2,
    BatchRename = 3,
    Trash = 4,
    CheckedTrash = 5, // move to the Trash with recorded identities
};

// What to do when a name is taken. Nothing ever overwrites.
enum class ConflictChoice : std::uint8_t {
    None = 0,     // the item fails with "name in use"
    KeepBoth = 1, // the item gets a numbered name
    Skip = 2,     // the item is left where it is
};

// The conflict byte of a request; an unknown value asks for nothing, so the
// item fails with "name in use" rather than being overwritten or skipped.
inline ConflictChoice conflict_choice_from_byte(std::uint8_t byte) {
    return byte <= 2 ? static_cast<ConflictChoice>(byte) : ConflictChoice::None;
}

// A second entry in the item's folder that must still be the same regular file.
struct TrashCompanion {
    std::string name;
    std::string fingerprint; // kind "File"
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const TrashCompanion&) const = default;
};

// The identity of an item to be trashed, captured by the tool that proposed it.
struct TrashTarget {
    std::string folder; // absolute path of the folder holding the item
    std::string name;
    // "Kind:created:modified:size": kind as "File", "Folder", "Link" or
    // "Other", times as decimal seconds (0 when unknown), size 0 for a folder.
    std::string fingerprint;
    std::optional<TrashCompanion> companion;
    std::uint64_t folder_device = 0;
    std::uint64_t folder_inode = 0;
    std::uint64_t item_device = 0;
    std::uint64_t item_inode = 0;
    bool operator==(const TrashTarget&) const = default;
};

// What a status read of an item gave when its operation was planned, handed
// on so that the transfer queue does not read the item again; no fingerprint
// when the read failed.
struct PlannedStatus {
    std::optional<std::string> fingerprint;
    std::optional<std::string> identity;
    bool operator==(const PlannedStatus&) const = default;
};

struct FileOperation {
    OperationKind kind = OperationKind::Copy;
    ConflictChoice conflict = ConflictChoice::None; // copy and move
    std::vector<std::string> items;
    std::string destination;                // copy and move
    std::vector<std::string> names;         // copy, move, rename: parallel to items, may be shorter
    std::vector<TrashTarget> trash_targets; // checked trash: parallel to items
    std::vector<PlannedStatus> statuses;    // copy and move: parallel to items when read in planning, else empty
    // Move: an original that no Trash can take (its volume has none) is
    // deleted for good once its copy is in place; the user agreed to that
    // before the move started. Without it such an original stays.
    bool delete_originals_without_trash = false;
    bool operator==(const FileOperation&) const = default;
};

// The job's class, shown with its outcome and kept in its report: the kind,
// with the checked trash counted as a plain trash.
inline std::uint8_t operation_class(OperationKind kind) {
    return kind == OperationKind::CheckedTrash ? 4 : static_cast<std::uint8_t>(kind);
}

} // namespace vorna::core
