// Writes that survive a power cut: a file is complete on disk before the
// name that publishes it appears, and that name is on disk before the call
// returns.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/fs/write_all.h" // fsync_retrying, sync_dir

namespace vorna::core {


// Creates the folder and its missing parents (mode 0777 before the umask),
// each new name synced in its parent.
FsResult<void> create_folders_durably(const std::string& path);

// fsync of every file and folder of the tree at the path, links not followed.
FsResult<void> sync_tree(const std::string& path);

} // namespace vorna::core
