#pragma once
// Pop-up menus and the button that opens a choice list. The menus keep no state: the owner
// keeps which menu is open, the highlighted entry and the scroll handle, rebuilds the menu
// on every render, and hears of a click on an item as the item's index. What a row or the
// button draws it also tells assistive programs: a ticked row is "checked", a faded one
// "disabled", the highlighted one "current", an open select button "expanded".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelv/element/element.h"
#include "uikit/buttons.h"
#include "uikit/palette.h"

namespace vorna::uikit {

struct SelectButtonParams {
    std::optional<std::string> leading_icon;
    ClickHandler on_click;
    std::string id;
    std::string label;
    float height = 28;
    bool chevron = true;
    bool open = false;
    bool filled = true;
    bool enabled = true;
};

kelv::AnyElement select_button(SelectButtonParams params, const Palette& palette);

inline constexpr float unbounded_menu_width = 1e6f;

// One entry of a menu: a small heading, a padded rule, or a selectable row.
struct DropdownItem {
    struct Header {
        std::string text;
    };
    struct Separator {};
    struct Item {
        std::string id;  // the owner's key; the row's element id is "dropdown:" + id
        std::string label;
        std::optional<std::string> detail;
        std::optional<std::string> icon;
        bool checked = false;
        bool enabled = true;
        bool danger = false;
        bool checkable = false;
    };
    std::variant<Header, Separator, Item> value;

    DropdownItem(Header h) : value(std::move(h)) {}
    DropdownItem(Separator s) : value(s) {}
    DropdownItem(Item i) : value(std::move(i)) {}
};

// Called with the index of the clicked item in the item list.
using MenuSelectHandler =
    std::shared_ptr<const std::function<void(size_t index, const kelv::ClickEvent&, kelv::Window&, kelv::App&)>>;
MenuSelectHandler menu_select_handler(std::function<void(size_t, const kelv::ClickEvent&, kelv::Window&, kelv::App&)> f);

// The menu panel (id "dropdown-menu"), unfinished so a caller can add to its style. It is
// `width` wide at least and as wide as its widest entry (label, detail, marks and padding)
// up to `max_width`, past which labels are cut with "…": a longer language widens the menu
// rather than losing the ends of its entries.
kelv::Div dropdown_menu(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                        MenuSelectHandler on_select, float width, Palette palette, float max_width = unbounded_menu_width);
kelv::AnyElement dropdown_menu_element(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                                       MenuSelectHandler on_select, float width, Palette palette,
                                       float max_width = unbounded_menu_width);
// The panel at most `max_height` high, scrolling with the owner's handle (by the wheel, and
// by the bar over its right edge that shows while some entries lie out of view).
kelv::AnyElement scrolling_dropdown_menu(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                                         const kelv::ScrollHandle& scroll, float width, float max_height,
                                         MenuSelectHandler on_select, Palette palette, float max_width = unbounded_menu_width);

// What a menu keeps clear of the window's edges where it can.
inline constexpr float menu_window_margin = 8;
// The widest a menu may be in a window of `window_width`: the window less a margin each side.
float menu_max_width(float window_width);
// The tallest a menu may be in a window of `window_height`: the window less a margin above and
// below; a longer menu scrolls. Never under 48, so that a tiny window still shows an entry.
float menu_max_height(float window_height);

// Scrolls a scrolling menu just enough that the entry at `index` is wholly in view.
void scroll_menu_to_entry(const std::vector<DropdownItem>& items, size_t index, const kelv::ScrollHandle& scroll);

enum class MenuStep : uint8_t { Previous = 0, Next = 1, First = 2, Last = 3 };

// The highlight after a keyboard step over the enabled items; it never wraps around.
std::optional<size_t> menu_step_highlight(const std::vector<DropdownItem>& items, std::optional<size_t> current,
                                          MenuStep step);

}  // namespace vorna::uikit
