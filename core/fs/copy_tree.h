// Copying a file or a folder tree. A copied file appears at its target only
// by a no-replace rename out of a private staging folder, so a copy never
// overwrites anything and never leaves a half-written file under the target name.
#pragma once

#include <string_view>

#include "core/fs/core_os.h"

namespace vorna::core {

// Links, devices, FIFOs and sockets fail with kind Unsupported.
FsResult<void> copy_tree(const CoreOs& os, std::string_view source, std::string_view target);

// The source folder's user attributes, then its permission bits, onto the target.
FsResult<void> copy_folder_attributes(std::string_view source, std::string_view target);

} // namespace vorna::core
