// The view ops that press the program's buttons for a scenario: a context
// command on the selection, a tab or the folder background; an application
// menu or shortcut action by its name; a context menu opened at a target and
// one of its entries picked by label; closing menus and sheets, confirming
// the open sheet, and the archive sheet's keys and clicks.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "command", "app_menu", "open_menu", "pick_menu", "close_menu", "confirm",
// "close_dialog", "sheet_key", "sheet_click"; not_mine for any other name.
StepOutcome menu_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
