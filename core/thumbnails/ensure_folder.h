// Making a folder and its missing parents.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// Creates the folder and its missing parents; once a folder guard is set, the
// guard decides for the paths it answers for (those below the data folder).
FsResult<void> ensure_folder(std::string_view path);

// Creates the folder and its missing parents (mode 0777 before the umask); an
// existing folder, or a link to one, is success. The guard never applies.
FsResult<void> ensure_folder_plainly(std::string_view path);

// Answers for a path it guards with the result of making it; none leaves the
// path to the plain creation.
using FolderGuard = std::function<std::optional<FsResult<void>>(std::string_view path)>;

// Sets the process-wide guard; only the first call counts.
void set_folder_guard(FolderGuard guard);

} // namespace vorna::core
