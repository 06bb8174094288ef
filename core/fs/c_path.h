// Paths and names handed to the operating system as C strings.
#pragma once

#include <string>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/text/text_ids.h"

namespace vorna::core {

// The path as a C string; an interior NUL byte fails with kind InvalidInput
// and the given text before any system call is made.
FsResult<std::string> c_path(std::string_view path, TextId nul_text = text::path_has_nul);

// The path without its last component ("" when it has none) and that component.
std::pair<std::string, std::string> split_last_component(std::string_view path);

// The path, '/' unless it already ends with one, then the name.
std::string join_child(std::string_view path, std::string_view name);

} // namespace vorna::core
