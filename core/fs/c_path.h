// Paths and names handed to the operating system as C strings.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// The path as a C string; an interior NUL byte fails with kind InvalidInput
// and the given message before any system call is made.
FsResult<std::string> c_path(std::string_view path, std::string_view nul_message = fs_text::nul_in_file_name);

// The path without its last component ("" when it has none) and that component.
std::pair<std::string, std::string> split_last_component(std::string_view path);

// The path, '/' unless it already ends with one, then the name.
std::string join_child(std::string_view path, std::string_view name);

} // namespace vorna::core
