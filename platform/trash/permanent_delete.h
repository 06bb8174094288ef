// Deleting items for good where the Trash cannot take them (a volume with no
// Trash), once the user has confirmed it. Nothing here asks: the window's
// Delete Permanently confirmation comes first.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::platform {

// Deletes the item and, for a folder, everything in it, through descriptors
// and never through a link, while the item still has the identity
// ("device:inode") it was chosen with; an item already gone counts as deleted.
core::FsResult<void> delete_item_permanently(std::string_view path, std::string_view identity);

} // namespace vorna::platform
