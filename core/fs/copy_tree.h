// Copying a file or a folder tree. A copied file appears at its target only
// by a no-replace rename out of a private staging folder, so a copy never
// overwrites anything and never leaves a half-written file under the target name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/fs/copy_steer.h"
#include "core/fs/core_os.h"
#include "core/fs/item_kind.h"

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

// Told of the item a copy in place made at its name, before anything is
// written into it; its failure ends the copy.
using MadeInPlace = std::function<FsResult<void>(FileIdentity made)>;

// The copy written where it goes, for a destination that must not be asked
// for a rename per file (a share's bridge): the top item is made at the
// target's name (an existing one fails with kind AlreadyExists), `made`
// hears of it while it is still empty (a failure there removes it again),
// then each file is created exclusively at its name and written there, one
// after another, and each folder made in its place. What a failed or stopped
// copy wrote stays at the target: the caller, which recorded the item, removes
// it. Links, devices, FIFOs and sockets fail with kind Unsupported.
FsResult<void> copy_tree_in_place(std::string_view source, std::string_view target, CopyFlush flush,
                                  const CopySteer* steer, const MadeInPlace& made);

// The error of a copy its steer stopped.
FsError copy_stopped();
bool is_copy_stopped(const FsError& error);

// The source folder's user attributes, permission bits and times (as
// `source_stat` read them before the folder was listed) onto the target, as
// far as the target keeps them.
FsResult<void> copy_folder_attributes(std::string_view source, const struct stat& source_stat,
                                      std::string_view target);

} // namespace vorna::core
