// A scripted step names a folder of the focused pane: find its row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/screen/screen_snapshot.h"

namespace vorna::ui {

struct ExplorerView;

// The first folder row (in display order) whose name is exactly `name`:
// its path and whether the row is expanded. Files and header rows are
// passed over; letter case counts.
std::optional<std::pair<std::string, bool>> entry_path_and_flag_by_name(const core::PaneSnapshot& pane,
                                                                        std::string_view name);
std::optional<std::pair<std::string, bool>> entry_path_and_flag_by_name(const ExplorerView& view,
                                                                        std::string_view name);

} // namespace vorna::ui
