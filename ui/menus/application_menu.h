// The application menu: About, Check for Updates, Settings, the platform's
// own entries and Quit. The platform gets it as the first of its menus; since
// no Linux desktop shows that menu, each window also opens it from its menu
// button, with the entries a Linux window can carry out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/action_table.h"
#include "core/text/ui_language.h"
#include "kelv/platform/action.h"

namespace vorna::ui {

struct AppMenuEntry {
    enum class Kind : std::uint8_t { item, separator, services, hide, hide_others, show_all, quit, restore_file_manager };
    Kind kind = Kind::separator;
    core::TextId text = 0;                 // nothing for a separator; an item's comes from its action's row
    std::optional<core::ActionId> action;  // an item's action
    kelv::ActionBox (*send)() = nullptr;   // what choosing an item sends
};

// The entries in menu order. Settings opens the separate panel program's
// settings: it is offered only where that program is installed; the undo of
// "Use as Default" only while the program is the default file manager.
std::vector<AppMenuEntry> app_menu_entries(bool settings_panel_installed, bool file_manager_in_force);
// The entries as things stand now.
std::vector<AppMenuEntry> app_menu_entries();
// The panel program was found beside this program at the first look.
bool settings_panel_installed();

// What choosing the entry sends; none for a separator and the services submenu.
std::optional<kelv::ActionBox> app_menu_action(const AppMenuEntry& entry);

// The key of an entry in the window's menu: an item's stored action name
// ("about", "settings", "checkUpdates"), "restoreFileManager", "quit" for Quit; none for the entries only a
// platform menu has (services, hide, hide others, show all: Linux has no
// services menu and does not hide applications) and for separators.
std::optional<std::string> window_menu_key(const AppMenuEntry& entry);

} // namespace vorna::ui
