// Private work folders: unpredictable names, exclusive creation, recognition
// of leftovers.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

inline constexpr std::string_view work_folder_prefix = ".vorna-work-";

// The prefix and 32 lowercase hexadecimal digits (44 bytes); unique within the
// process and unpredictable from outside.
std::string new_work_folder_name();

// Whether a name (bytes) is a work-folder name, in any letter case.
bool is_work_folder_name(std::string_view name);

// Creates a new private (0700) work folder inside the parent and returns its path.
FsResult<std::string> create_work_dir(std::string_view parent);

} // namespace vorna::core
