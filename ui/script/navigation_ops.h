// The view ops that move the scripted window as a user would: go to a
// folder, select or open an item of the focused pane by name, focus or
// switch panes, change the layout, the view mode, the list columns and the
// details table's horizontal scroll, show hidden items, switch the display
// language, open or remove a saved workspace and count the windows.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "navigate", "select", "double_click", "focus_pane", "switch_pane",
// "layout", "set_mode", "toggle_column", "drag_column", "scroll_bar",
// "toggle_shared_view", "toggle_hidden", "lang", "open_workspace",
// "remove_workspace", "expect_windows"; not_mine for any other name.
StepOutcome navigation_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                             kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
