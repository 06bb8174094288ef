// What each user action does on a window and when it can run: one handler
// per action id (core/actions/action_table.h holds the rest of its row). The
// context menus run an entry's action as its menu built it; keys and the
// application's menu run an action only while it is enabled. Main thread only.
#pragma once

#include "core/menus/context_command.h"
#include "kelv/app/app.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

struct ExplorerView;
using ActionCx = kelv::Context<ExplorerView>;

struct ActionHandler {
    // Whether the action can run now for the target; a key whose action
    // cannot goes on to the listing.
    bool (*enabled)(const ExplorerView& view, const ContextMenuTarget& target);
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

// Runs the action for the focused pane when it is enabled; false when not.
bool invoke_action(ExplorerView& view, core::ActionId id, ActionCx& cx);

} // namespace vorna::ui
