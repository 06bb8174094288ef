// Reading a whole file from outside without being held up or flooded: the
// open never blocks (a FIFO or device is refused, not waited on), only a
// regular file is read, and no more than a limit.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vorna::core {

enum class FollowLinks : bool { no, yes };

// The file's bytes, or a text saying why not: the system's error, "일반
// 파일이 아닙니다." for anything but a regular file, or that it is over limit.
std::expected<std::string, std::string> read_regular_file(std::string_view path, std::size_t limit, FollowLinks follow);

} // namespace vorna::core
