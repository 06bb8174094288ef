// The process-wide colour labels of folders, loaded once from
// folder-colors.json in the data folder's "explorer" folder (empty, and kept
// in memory only, without a data folder).
#pragma once

#include <optional>
#include <string_view>

#include "core/stores/folder_colors.h"

namespace vorna::ui {

core::SharedFolderColors& folder_color_store();

// A folder's colour label; none when it has none.
std::optional<core::FolderColor> folder_color_of(std::string_view folder);

} // namespace vorna::ui
