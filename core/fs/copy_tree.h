// Copying a file or a folder tree. A copied file appears at its target only
// by a no-replace rename out of a private staging folder, so a copy never
// overwrites anything and never leaves a half-written file under the target name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "core/fs/copy_steer.h"
#include "core/fs/core_os.h"

namespace vorna::core {

// Whether the caller flushes the finished copy to the disk (a copy the
// recovery journal vouches for). Then the copy starts the write-back of each
// file while it copies, so that the flush finds little left to write;
// otherwise the kernel writes the copy back in its own time, as for any file.
enum class CopyFlush : std::uint8_t { later_by_kernel, by_caller };

// Links, devices, FIFOs and sockets fail with kind Unsupported. A copy the
// steer stops fails with `copy_stopped`; what it had written stays at the target.
FsResult<void> copy_tree(const CoreOs& os, std::string_view source, std::string_view target, CopyFlush flush,
                         const CopySteer* steer = nullptr);

// The error of a copy its steer stopped.
FsError copy_stopped();
bool is_copy_stopped(const FsError& error);

// The source folder's user attributes, permission bits and times (as
// `source_stat` read them before the folder was listed) onto the target, as
// far as the target keeps them.
FsResult<void> copy_folder_attributes(std::string_view source, const struct stat& source_stat,
                                      std::string_view target);

} // namespace vorna::core
