// Writes a whole buffer to a descriptor or socket, retrying short and interrupted writes.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// A write that makes no progress fails with the "write zero" error rather than
// spinning.
FsResult<void> write_all(int fd, std::string_view bytes);

// The same for a socket, sent with MSG_NOSIGNAL: a peer that went away gives
// EPIPE instead of a SIGPIPE that would end the program.
FsResult<void> send_all(int fd, std::string_view bytes);

// fsync, again while it is interrupted.
FsResult<void> fsync_retrying(int fd);

// fsync of a folder, so that renames and new names in it are durable; every
// failure is ignored.
void sync_dir(std::string_view path);

} // namespace vorna::core
