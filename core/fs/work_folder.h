// Private work folders: unpredictable names, exclusive creation, recognition
// of leftovers.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/core_os.h"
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

// Creates the private (0700) work folder of the given name inside the parent
// (opened through os) and returns its path: for a folder whose name a journal
// record holds before the folder exists. An existing entry of that name
// fails with kind AlreadyExists.
FsResult<std::string> create_named_work_dir(const CoreOs& os, std::string_view parent, std::string_view name);

} // namespace vorna::core
