// A small file read whole: the logs the program writes beside itself, which
// scripted checks read, and a process's /proc/<pid>/stat, whose size stat()
// reports as 0.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::platform {

inline constexpr std::size_t small_file_limit = 4 * 1024 * 1024;

// None when the file cannot be read or is larger than the limit.
std::optional<std::string> read_small_file(std::string_view path, std::size_t limit = small_file_limit);

} // namespace vorna::platform
