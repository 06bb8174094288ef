// The checks of an "expect" step on the window's arrangement: the pane
// layout, the panes with their folders and tabs, the saved workspaces, the
// shared view setting, the focused pane's view mode and columns, a column's
// width as set and as drawn, and the details list's sideways scrolling.
#pragma once

#include <optional>
#include <string_view>

#include "core/view_state/view_state.h"
#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_layout_panes_columns(const CheckInput& input, CheckDetails& details);

// "name" and the keys of the nine other list columns ("modified" … "tags").
std::optional<core::ListColumn> list_column_from_key(std::string_view key);

} // namespace vorna::ui
