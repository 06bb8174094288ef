// Items dropped on a folder, planned at once (no question is asked): items
// that would go into themselves or are already there are left out, names that
// are taken get a number, and the items are split between one move and one
// copy. Reads the disk: callers run it off the window's thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/file_operation.h"
#include "core/transfers/platform_trash.h"

namespace vorna::core {

struct DropPlan {
    FileOperation moves;  // items on the destination's device, when moving is allowed
    FileOperation copies; // everything else
};

// With `copy_all` every item is copied (files from another program, or the
// copy modifier held); otherwise an item is moved only when it and the
// destination are known to be on one device.
DropPlan plan_drop(const LocalFileSystem& fs, std::span<const std::string> paths, const std::string& destination,
                   bool copy_all);

// The items of a move whose originals no Trash could take once they are
// copied: they lie on a volume without a Trash, and not on the destination's
// device (where the move renames them). Their move asks first whether they
// may be deleted for good. Reads the disk.
std::vector<std::string> originals_without_trash(const LocalFileSystem& fs, const PlatformTrash& trash,
                                                 std::span<const std::string> items, const std::string& destination);

} // namespace vorna::core
