// Byte-for-byte comparison of two files through two fixed-size buffers.
#pragma once

#include <span>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

inline constexpr std::size_t compare_block_size = 65536;

// Reads until the buffer is full or the file ends, retrying interrupted reads.
FsResult<std::size_t> read_full(int fd, std::span<char> buffer);

// Whether two open files hold the same bytes, read from their current positions.
FsResult<bool> fds_same_content(int a, int b);

FsResult<bool> files_same_content(std::string_view a, std::string_view b);

} // namespace vorna::core
