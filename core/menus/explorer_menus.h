// The context menus of an explorer window and its small choice menus, built
// afresh each time one opens. The builders read no files and keep no state:
// the caller gathers the facts, keeps the list while the menu is open and
// runs the command of the chosen entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/actions/action_table.h"
#include "core/entry/column_kind.h"
#include "core/explorer/pane_layout.h"
#include "core/menus/context_menu_item.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Facts about the items a menu was opened on: the facts every action's rule
// reads (core/actions/action_table.h), so that a menu entry is enabled
// exactly when its key would run.
using ItemMenuContext = ActionFacts;

// Facts about the folder whose empty area or sidebar row was clicked.
struct FolderMenuContext {
    bool can_paste = false;
    bool no_folder = false; // the pane shows no folder
    bool is_favorite = false;
    bool is_home = false; // the home folder: its row stands under Locations, a favourite or not
};

std::vector<ContextMenuItem> layout_menu_items(UiLanguage language, PaneLayout current);
std::vector<ContextMenuItem> column_menu_items(UiLanguage language, std::span<const ColumnKind> visible);
// Reads is_favorite and is_home.
std::vector<ContextMenuItem> sidebar_folder_menu_items(UiLanguage language, const FolderMenuContext& context);
// `in_folder`: whether the pane shows a folder to create in.
std::vector<ContextMenuItem> new_item_menu_items(UiLanguage language, bool in_folder);
std::vector<ContextMenuItem> folder_menu_items(UiLanguage language, const FolderMenuContext& context);
std::vector<ContextMenuItem> connect_menu_items(UiLanguage language);
// One access row of an item's permissions. access_class: 0 owner, 1 group,
// 2 others; current: 0 read and write, 1 read only, 2 no access.
std::vector<ContextMenuItem> permission_menu_items(UiLanguage language, std::uint8_t access_class,
                                                   std::uint8_t current);
// The access level a permission row shows for a mode: write bit 0, else read
// bit 1, else 2; 2 also when the mode could not be read.
std::uint8_t permission_level(std::optional<std::uint32_t> mode, std::uint8_t access_class);
std::vector<ContextMenuItem> tab_menu_items(UiLanguage language, std::uint64_t tabs, std::uint64_t index);
std::vector<ContextMenuItem> item_menu_items(UiLanguage language, const ItemMenuContext& context);
// `saved`: the saved workspaces as (id, name), in menu order.
std::vector<ContextMenuItem> folder_menu_with_workspaces(UiLanguage language, const FolderMenuContext& context,
                                                         std::span<const std::pair<std::uint64_t, std::string>> saved);

} // namespace vorna::core
