// The one context menu an explorer window shows at a time: what it was
// opened for, its entries, and how the entries become the kit's menu rows
// (an icon per command, the shortcut of the command as its hint).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/menus/context_menu_item.h"
#include "core/shortcuts/shortcut_model.h"
#include "kelv/geometry/geometry.h"
#include "kelv/layout/element_tree.h"
#include "uikit/dropdown.h"

namespace vorna::ui {

// What a menu was opened for. The values are fixed.
struct ContextMenuTarget {
    enum Kind : std::uint8_t {
        Items = 0,        // the focused pane's selection
        Background = 1,   // the focused pane's folder
        SidebarPlace = 2, // `place`
        NewItemMenu = 3,
        LayoutMenu = 4,
        MoreMenu = 5,
        Tab = 6,          // `pane`, `tab`
        Permission = 7,   // `access_class`: 0 owner, 1 group, 2 others
        Columns = 8,
    };
    Kind kind = Items;
    std::string place;
    std::uint64_t pane = 0;
    std::uint64_t tab = 0;
    std::uint8_t access_class = 0;

    ContextMenuTarget(Kind k = Items) : kind(k) {} // NOLINT: a bare kind is a target
    static ContextMenuTarget sidebar_place(std::string path);
    static ContextMenuTarget tab_at(std::uint64_t pane, std::uint64_t tab);
    static ContextMenuTarget permission(std::uint8_t access_class);

    friend bool operator==(const ContextMenuTarget&, const ContextMenuTarget&) = default;
};

struct ContextMenu {
    std::vector<core::ContextMenuItem> items;
    std::optional<std::size_t> highlighted;
    kelv::Point position; // window coordinates of the menu's corner
    ContextMenuTarget target;
    kelv::ScrollHandle scroll; // of a menu taller than the window; a new menu starts at its top
};

// The command's icon; empty for the permission levels and the columns.
std::string_view context_command_icon(const core::ContextCommand& command);
// The key of the command's action, when it has one under the shortcuts, as
// the language names the keys.
std::optional<std::string> context_command_hint(const core::ContextCommand& command, const core::Shortcuts& shortcuts,
                                                core::UiLanguage language);
std::vector<uikit::DropdownItem> context_menu_items(const std::vector<core::ContextMenuItem>& items,
                                                    const core::Shortcuts& shortcuts, core::UiLanguage language);
// The first enabled item that is checked, else the first enabled item.
std::optional<std::size_t> first_menu_highlight(const std::vector<core::ContextMenuItem>& items);

// The bounds of the row a keyboard-opened menu belongs to, as the pane last
// drew it: the cursor row, else the first selected row; none without either.
std::optional<kelv::Bounds> selected_row_bounds(const kelv::Element& pane);
// Half way down the row and at most 48 px into it; (48, 96) without a row.
kelv::Point keyboard_menu_position(const std::optional<kelv::Bounds>& row);


} // namespace vorna::ui
