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

// Sets the times again on each entry of a copy whose modification time is
// not its source's (by more than a file system rounds), and updates the
// copy's listing for it. A share's bridge hands a written file to its server
// only after close() returns, and the server may date it then, over the
// times set after the close. A target that cannot keep times is asked once.
void settle_copy_times(const LocalFileSystem& fs, std::string_view source, std::string_view copy,
                       const TreeManifest& source_manifest, TreeManifest& copy_manifest);

// True when there is an item at the path, false when there is none.
FsResult<bool> item_present(const LocalFileSystem& fs, std::string_view path);

} // namespace vorna::core
