// Reading a whole small file from a place anyone could have put something
// else at: a FIFO or device there must neither block the reader nor feed it
// forever, and a huge file must not be taken into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

enum class FinalLink : std::uint8_t { refuse, follow };

// The whole content of a regular file of at most `limit` bytes. Nothing is
// waited for: a FIFO, socket or device fails with "일반 파일이 아닙니다." (a
// folder with EISDIR) before a byte is read; a larger file, or one that grows
// past the limit while it is read, fails with "파일이 너무 큽니다.". A
// missing file is a NotFound error. `name` is relative to `dir` (AT_FDCWD
// for the current folder) or absolute.
FsResult<std::string> read_regular_file_at(int dir, std::string_view name, std::size_t limit, FinalLink link);
FsResult<std::string> read_regular_file(std::string_view path, std::size_t limit, FinalLink link);

} // namespace vorna::core
