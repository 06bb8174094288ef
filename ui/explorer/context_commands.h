// What the context menus' commands do on the window: the shelf, aliases,
// hiding, permissions, paths, favourites, new windows and items, templates,
// saved workspaces, the terminal and sharing by mail (context_commands.cpp,
// context_commands_share.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/menus/context_command.h"
#include "kelv/app/app.h"
#include "platform/desktop/mail_share.h"
#include "ui/explorer/action_handlers.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

struct ExplorerView;
using CommandCx = kelv::Context<ExplorerView>;

struct ContextCommandState {
    std::uint64_t semantic_generation = 0; // raised by every semantic request that has one item
    // The answer of the latest share only (`share_paths`).
    std::optional<platform::ShareHandle> share_outcome;
    std::uint64_t share_number = 0;
};

void add_to_shelf(ExplorerView& view, CommandCx& cx);
void show_file_shelf(ExplorerView& view, CommandCx& cx);
void make_aliases(ExplorerView& view, CommandCx& cx);
void hide_items(ExplorerView& view, bool hide, CommandCx& cx);
void set_permission(ExplorerView& view, std::uint8_t access_class, std::uint8_t level, CommandCx& cx);
void copy_path(ExplorerView& view, const ContextMenuTarget& target, CommandCx& cx);
void set_favorite(ExplorerView& view, const std::string& folder, bool add, CommandCx& cx);
void open_new_window(ExplorerView& view, CommandCx& cx);
// Shares the selection by mail, folders packed into a ZIP first.
void share_items(ExplorerView& view, CommandCx& cx);
// Hands paths to the mail composer after the current update. The window
// keeps the answer of its latest share only: a new share drops the earlier
// one unread, and the polls of that earlier share end (`share_number`).
void share_paths(ExplorerView& view, std::vector<std::string> paths, CommandCx& cx);
void share_prepared_paths(ExplorerView& view, std::vector<std::string> paths, CommandCx& cx);
void poll_share_outcome(ExplorerView& view, CommandCx& cx);
void open_terminal_here(ExplorerView& view, const std::string& folder, CommandCx& cx);
// A file the user picks is copied into the folder and named at once.
void new_from_template(ExplorerView& view, CommandCx& cx);
void delete_saved_workspace(ExplorerView& view, std::uint64_t id, CommandCx& cx);
void finish_new_item(ExplorerView& view, std::expected<std::string, std::string> created, CommandCx& cx);

} // namespace vorna::ui
