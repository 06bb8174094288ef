// The platform's Trash as the Trash location sees it: what is in it, putting
// an item back, deleting one for good. The platform implements it and hands
// it in; it holds no state and may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/fs/fs_error.h"

namespace vorna::core {

struct TrashItem {
    std::optional<double> deleted_at;        // seconds since the epoch
    std::string path;                        // where the item lies in the Trash; its key
    std::string name;                        // its name before it was trashed
    std::optional<std::string> original_path; // where it was before
    // Taken from the item's status when listed: the same text in two
    // listings only while the item was neither replaced nor changed.
    std::optional<std::string> identity;
    bool operator==(const TrashItem&) const = default;
};

class TrashSource {
public:
    virtual ~TrashSource() = default;
    virtual FsResult<std::vector<TrashItem>> list() const = 0;
    // Puts the item back without replacing anything (kind AlreadyExists when
    // its original place is taken), making missing folders.
    virtual FsResult<void> restore(const TrashItem& item) const = 0;
    // Deletes the item for good, only while it is still the item listed.
    virtual FsResult<void> delete_permanently(const TrashItem& item) const = 0;
};

} // namespace vorna::core
