// Making a folder and its missing parents.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// Creates the folder and its missing parents (mode 0777 before the umask); an
// existing folder, or a link to one, is success.
FsResult<void> ensure_folder(std::string_view path);

} // namespace vorna::core
