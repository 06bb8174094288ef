// Whether a copy equals its source: the same tree of folders and files, the
// same file contents and user attributes, the same folder permission bits.
#pragma once

#include <string_view>

#include "core/fs/core_os.h"

namespace vorna::core {

// False at the first difference; links and special files never count as
// copies. The files' contents are compared on a few threads at once.
FsResult<bool> same_tree(const CoreOs& os, std::string_view a, std::string_view b);

} // namespace vorna::core
