// The model of the application's menu bar: four menus of actions, each
// entry in the place its action's row gives it (core/actions). The shell
// draws the rows' texts in the current language and runs the actions.
#pragma once

#include <optional>
#include <vector>

#include "core/actions/action_table.h"
#include "core/app/platform_style.h"
#include "core/text/ui_language.h"

namespace vorna::core {

struct MenuEntry {
    std::optional<ActionId> action; // none: a separator line

    bool is_separator() const { return !action; }
    // The entry's text: the row's menu-bar text, else its label.
    TextId text() const;
    bool operator==(const MenuEntry&) const = default;
};

struct Menu {
    TextId title = 0;
    std::vector<MenuEntry> entries;
    bool operator==(const Menu&) const = default;
};

// File, Edit, File Actions and Go. Edit has no "Cut Files" for mac and no
// "Move Items Here" for windows.
std::vector<Menu> app_menu_model(PlatformStyle style);

} // namespace vorna::core
