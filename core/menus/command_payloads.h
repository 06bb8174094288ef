// The texts and icons of what the payload actions choose between: a pane
// layout, a list column, a view mode, an access class and level. Each value
// has its own by name, so the catalog's row order is no part of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/entry/column_kind.h"
#include "core/explorer/pane_layout.h"
#include "core/menus/context_command.h"
#include "core/text/ui_language.h"
#include "core/view_state/view_state.h"

namespace vorna::core {

// A list column's title ("Name", "Date Modified", ...).
TextId column_title(ColumnKind column);

struct ViewModeInfo {
    std::string_view name; // as persisted and after "view:" in menu ids
    TextId short_label;    // "List"
    TextId long_label;     // "View as List"
    ViewMode mode;
    std::string_view icon;
};
// Every mode, in the view menu's order.
const std::array<ViewModeInfo, 6>& view_mode_table();
const ViewModeInfo& view_mode_info(ViewMode mode);

std::string_view layout_icon(PaneLayout layout);

// access_class: 0 owner, 1 group, 2 others; level: 0 read and write, 1 read only, 2 no access.
TextId permission_class_text(std::uint8_t access_class);
TextId permission_level_text(std::uint8_t level);

// The icon of a menu entry's command: its payload value's, else its row's.
std::string_view command_icon(const ContextCommand& command);

} // namespace vorna::core
