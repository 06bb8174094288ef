// What each user action does on a window: one handler per action id
// (core/actions/action_table.h holds the rest of its row, with the rule of
// when it can run). The context menus run an entry's action as its menu
// enabled it; keys and the menu bar run an action only while its rule lets
// them, asked with the facts of the focused pane. Main thread only.
#pragma once

#include "core/menus/context_command.h"
#include "kelv/app/app.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

struct ExplorerView;
using ActionCx = kelv::Context<ExplorerView>;

struct ActionHandler {
    void (*run)(ExplorerView& view, const core::ContextCommand& command, const ContextMenuTarget& target, ActionCx& cx);
};

// The handler of an action: a switch over every id without a default, so an
// id without a handler does not compile.
ActionHandler action_handler(core::ActionId id);

// Carries out one command for what its menu was opened on (or a scripted step's target).
void run_context_command(ExplorerView& view, core::ContextCommand command, const ContextMenuTarget& target,
                         ActionCx& cx);

// What keys and the application's menu act on: the focused pane's active tab.
ContextMenuTarget focused_target(const ExplorerView& view);

// Runs the action for the focused pane when its rule lets a key run it;
// false when not (a key then goes on to the listing).
bool invoke_action(ExplorerView& view, core::ActionId id, ActionCx& cx);

} // namespace vorna::ui
