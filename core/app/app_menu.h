// The model of the application's menu bar: four menus of catalog texts and
// command codes. The shell draws the texts in the current language and runs
// the commands.
#pragma once

#include <cstdint>
#include <vector>

#include "core/app/platform_style.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Named after the catalog text of the entry that carries the command.
enum class MenuCommand : std::uint8_t {
    new_window = 0,
    new_tab = 1,
    close_tab = 2,
    back = 3,
    forward = 4,
    enclosing_folder = 5,
    enter_address = 6,
    search = 7,
    reload = 8,
    open = 9,
    quick_look = 10,
    rename = 11,
    cut_files = 12,
    copy_files = 13,
    paste_files = 14,
    move_items_here = 15,
    select_all = 16,
    new_folder = 17,
    move_to_trash = 18,
    undo_file_operation = 19,
    add_tags = 20,
    open_search_panel = 21,
};

// The text id that marks a separator line; its command means nothing.
inline constexpr TextId menu_separator_text = 65535;

struct MenuEntry {
    TextId text = menu_separator_text;
    MenuCommand command = MenuCommand::new_window;

    bool is_separator() const { return text == menu_separator_text; }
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
