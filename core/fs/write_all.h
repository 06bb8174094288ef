// Writes a whole buffer to a descriptor, retrying short and interrupted writes.
#pragma once

#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// A write that makes no progress fails with the "write zero" error rather than
// spinning.
FsResult<void> write_all(int fd, std::string_view bytes);

} // namespace vorna::core
