// Listings and identities that prove an item is still the one a transfer saw.
#pragma once

#include <string_view>

#include "core/fs/dir_handle.h"
#include "core/fs/local_file_system.h"
#include "core/transfer/source_item.h"

namespace vorna::core {

// The item's fingerprint, then (for a folder) every entry below it, depth
// first, children in byte order of their names; any error ends the listing.
FsResult<TreeManifest> list_tree(const LocalFileSystem& fs, std::string_view root);

// True when there is an item at the path, false when there is none.
FsResult<bool> item_present(const LocalFileSystem& fs, std::string_view path);

} // namespace vorna::core
