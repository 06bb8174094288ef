// Reading a folder into plain entry records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/fs/fs_error.h"
#include "core/fs/item_kind.h"

namespace vorna::core {

// One record per entry in the kernel's order, without the left-out names
// (compared byte for byte). Entries that vanish while the folder is read are
// skipped; any other failure fails the whole listing.
FsResult<std::vector<FsEntry>> read_dir_entries(std::string_view folder, const std::vector<std::string>& left_out = {});

// The raw names of a folder's entries in the kernel's order.
FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder);

} // namespace vorna::core
