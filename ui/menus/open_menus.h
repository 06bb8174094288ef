// The window's one open context menu: opening it for a target, its keys,
// and running the chosen entry (open_menus.cpp). Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/actions/action_table.h"
#include "kelv/app/app.h"
#include "kelv/geometry/geometry.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

struct ExplorerView;
using MenuCx = kelv::Context<ExplorerView>;

struct ContextMenus {
    std::optional<ContextMenu> context_menu;
    bool context_menu_opened = false; // a menu opened during the current click
};

// What the window knows about the target for the actions' rules
// (core/actions/action_table.h). `from_key`: a key or the menu bar asks,
// for the focused pane; only a menu of items reads whether one is an archive.
core::ActionFacts action_facts(const ExplorerView& view, const ContextMenuTarget& target, kelv::App& app,
                               bool from_key);

// Builds the target's menu and opens it, replacing an open one; an items
// menu without a selection becomes the background menu.
void open_context_menu(ExplorerView& view, ContextMenuTarget target, kelv::Point position, MenuCx& cx);
void open_context_menu_from_keyboard(ExplorerView& view, kelv::Window& window, MenuCx& cx);
// Where the focused pane last drew the row of the selection, if it did.
std::optional<kelv::Bounds> context_menu_anchor(const ExplorerView& view, const kelv::Window& window);
// The only selected item when it is a folder.
std::optional<std::string> selected_single_folder(const ExplorerView& view);
void close_context_menu(ExplorerView& view, MenuCx& cx);
// Closes the menu and runs the entry when it is an enabled item.
void activate_context_menu_item(ExplorerView& view, std::size_t index, kelv::Window& window, MenuCx& cx);
// The keys of an open menu; every key is the menu's while it is open.
void on_context_menu_key(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Window& window, MenuCx& cx);

} // namespace vorna::ui
