#include "uikit/dropdown.h"

#include <algorithm>

#include "kelv/element/media.h"
#include "uikit/frames.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::uikit {

namespace {

// Row heights of the menu panel; the scroll step below relies on them.
constexpr float panel_padding = 5;
constexpr float item_height = 28;
constexpr float header_height = 26;
constexpr float separator_padding = 4; // above and below the 1 px rule
constexpr float separator_height = 2 * separator_padding + 1;

float row_height(const DropdownItem& item) {
    if (std::holds_alternative<DropdownItem::Separator>(item.value)) return separator_height;
    if (std::holds_alternative<DropdownItem::Header>(item.value)) return header_height;
    return item_height;
}

bool selectable(const DropdownItem& item) {
    const auto* entry = std::get_if<DropdownItem::Item>(&item.value);
    return entry && entry->enabled;
}

kelv::AnyElement checkbox(bool checked, const Palette& p) {
    using namespace kelv;
    auto box = div().size(14).flex_none().flex().items_center().justify_center().rounded(4).border(1);
    if (!checked) return std::move(box).border_color(hsla(p.border));
    return std::move(box)
        .bg(hsla(p.primary))
        .border_color(hsla(p.primary))
        .child(icon("check", 9, p.on_primary));
}

kelv::AnyElement entry_row(const DropdownItem::Item& e, size_t index, bool highlighted, const MenuSelectHandler& on_select,
                           const Palette& p) {
    using namespace kelv;
    const Rgba color = e.danger ? p.danger : highlighted ? p.accent : p.text;
    auto row = div()
                   .id("dropdown:" + e.id)
                   .role(e.checkable ? "menuitemcheckbox" : "menuitem")
                   .aria_label(e.label)
                   .h(item_height)
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .px(9)
                   .rounded(6)
                   .text_size(13)
                   .text_color(hsla(color));
    // What the row draws it tells: a tick or a filled box is "checked", the faded row "disabled".
    if (e.checked) row = std::move(row).aria_state("checked");
    if (!e.enabled) row = std::move(row).aria_state("disabled");
    if (highlighted) row = std::move(row).bg(hsla(p.accent_soft)).aria_state("current");
    if (e.enabled) {
        row = std::move(row).cursor_pointer().on_click(
            [on_select, index](const ClickEvent& ev, Window& w, App& app) {
                if (on_select) (*on_select)(index, ev, w, app);
            });
        if (!highlighted) row = std::move(row).hover([c = hsla(p.hover)](Style& s) { s.background = c; });
    } else {
        row = std::move(row).opacity(disabled_opacity);
    }
    AnyElement lead;
    if (e.checkable) lead = checkbox(e.checked, p);
    else if (e.icon) lead = icon(*e.icon, 14, highlighted ? p.accent : p.text_secondary);
    row = std::move(row)
              .child(div().w(18).flex_none().flex().items_center().justify_center().child(std::move(lead)))
              .child(div().flex_grow().flex_shrink().min_w(0).overflow_hidden().truncate().child(text(e.label)));
    if (e.detail)
        row = std::move(row).child(
            div().flex_none().whitespace_nowrap().text_size(12).text_color(hsla(p.text_faint)).child(text(*e.detail)));
    if (e.checked && !e.checkable) row = std::move(row).child(icon("check", 11, p.accent));
    return row;
}

}  // namespace

MenuSelectHandler menu_select_handler(std::function<void(size_t, const kelv::ClickEvent&, kelv::Window&, kelv::App&)> f) {
    return std::make_shared<const std::function<void(size_t, const kelv::ClickEvent&, kelv::Window&, kelv::App&)>>(std::move(f));
}

kelv::AnyElement select_button(SelectButtonParams s, const Palette& p) {
    using namespace kelv;
    const Rgba color = s.open ? p.accent : p.text;
    auto box = div()
                   .id(std::move(s.id))
                   .h(s.height)
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .gap(6)
                   .px(10)
                   .rounded(8)
                   .text_size(13)
                   .text_color(hsla(color))
                   .whitespace_nowrap();
    if (s.open) box = std::move(box).bg(hsla(p.accent_soft)).border(1).border_color(hsla(p.accent_border)).aria_state("expanded");
    else if (s.filled) box = std::move(box).bg(hsla(p.control)).border(1).border_color(hsla(p.border));
    if (s.enabled && !s.open) box = std::move(box).hover([c = hsla(p.hover)](Style& st) { st.background = c; });
    if (s.enabled) box = std::move(box).active([c = hsla(p.pressed)](Style& st) { st.background = c; });
    else box = std::move(box).opacity(disabled_opacity);
    if (s.leading_icon) box = std::move(box).child(icon(*s.leading_icon, 14, color));
    box = std::move(box).child(text(s.label));
    if (s.chevron) box = std::move(box).child(icon("chevron-down", 10, s.open ? p.accent : p.text_secondary));
    return clickable(std::move(box), std::move(s.label), s.enabled, std::move(s.on_click));
}

kelv::Div dropdown_menu(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                        MenuSelectHandler on_select, float width, Palette p, float max_width) {
    using namespace kelv;
    auto panel = div()
                     .id("dropdown-menu")
                     .role("menu")
                     .min_w(std::min(width, max_width))
                     .max_w(max_width)
                     .flex_col()
                     .p(panel_padding)
                     .rounded(10)
                     .bg(hsla(p.elevated))
                     .border(1)
                     .border_color(hsla(p.border))
                     .shadow({BoxShadow{hsla(Rgba{0, 0, 0, 0.16f}), {0, 8}, 28, 0},
                              BoxShadow{hsla(Rgba{0, 0, 0, 0.06f}), {0, 1}, 3, 0}});
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (std::holds_alternative<DropdownItem::Separator>(item.value)) {
            // The rule stretches across the panel rather than being full width: a full-width box
            // would count as the panel's widest entry while the panel is sized to its entries.
            panel = std::move(panel).child(div().flex_none().flex_col().px(6).py(separator_padding).child(
                div().h(1).flex_none().bg(hsla(p.separator))));
        } else if (const auto* h = std::get_if<DropdownItem::Header>(&item.value)) {
            panel = std::move(panel).child(div()
                                               .h(header_height)
                                               .flex_none()
                                               .flex_row()
                                               .items_center()
                                               .px(9)
                                               .text_size(11)
                                               .font_weight(FontWeight::semibold)
                                               .text_color(hsla(p.text_faint))
                                               .child(div().min_w(0).overflow_hidden().truncate().child(text(h->text))));
        } else {
            panel = std::move(panel).child(entry_row(std::get<DropdownItem::Item>(item.value), i, highlighted == i, on_select, p));
        }
    }
    return panel;
}

kelv::AnyElement dropdown_menu_element(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                                       MenuSelectHandler on_select, float width, Palette palette, float max_width) {
    return dropdown_menu(items, highlighted, std::move(on_select), width, palette, max_width);
}

kelv::AnyElement scrolling_dropdown_menu(const std::vector<DropdownItem>& items, std::optional<size_t> highlighted,
                                         const kelv::ScrollHandle& scroll, float width, float max_height,
                                         MenuSelectHandler on_select, Palette palette, float max_width) {
    // The bar over the panel's right edge shows that more entries lie below or above; it is
    // kept off the rounded corners.
    return kelv::div()
        .relative_position()
        .flex()
        .flex_col()
        .child(dropdown_menu(items, highlighted, std::move(on_select), width, palette, max_width)
                   .max_h(max_height)
                   .overflow_y_scroll()
                   .track_scroll(scroll))
        .child(vertical_scroll_bar("dropdown-menu-scroll-bar", scroll).top(8).bottom(8).right(2).w(8));
}

float menu_max_width(float window_width) { return std::max(0.f, window_width - 2 * menu_window_margin); }

float menu_max_height(float window_height) { return std::max(48.f, window_height - 2 * menu_window_margin); }

std::optional<size_t> menu_step_highlight(const std::vector<DropdownItem>& items, std::optional<size_t> current,
                                          MenuStep step) {
    std::vector<size_t> choices;
    for (size_t i = 0; i < items.size(); ++i)
        if (selectable(items[i])) choices.push_back(i);
    if (choices.empty()) return std::nullopt;
    switch (step) {
        case MenuStep::First: return choices.front();
        case MenuStep::Last: return choices.back();
        case MenuStep::Previous: {
            if (!current) return choices.back();
            for (auto it = choices.rbegin(); it != choices.rend(); ++it)
                if (*it < *current) return *it;
            return current;
        }
        case MenuStep::Next: {
            if (!current) return choices.front();
            for (size_t c : choices)
                if (c > *current) return c;
            return current;
        }
    }
    return std::nullopt;
}

}  // namespace vorna::uikit

namespace vorna::uikit {

void scroll_menu_to_entry(const std::vector<DropdownItem>& items, size_t index, const kelv::ScrollHandle& scroll) {
    if (index >= items.size()) return;
    const float viewport = scroll.viewport().height;
    if (viewport <= 0) return; // not laid out yet: the first frame shows the top, where a new highlight starts
    float top = panel_padding;
    bool first_choice = true; // then the headings above it come into view too
    for (size_t i = 0; i < index; ++i) {
        top += row_height(items[i]);
        if (selectable(items[i])) first_choice = false;
    }
    const float bottom = top + row_height(items[index]);
    kelv::ScrollHandle handle = scroll;
    const kelv::Point offset = handle.offset();
    // Keep the panel's padding in view at the ends, so the first and last rows do not sit on the edge.
    if (first_choice) handle.set_offset({offset.x, 0});
    else if (top - panel_padding < offset.y) handle.set_offset({offset.x, top - panel_padding});
    else if (bottom + panel_padding > offset.y + viewport) handle.set_offset({offset.x, bottom + panel_padding - viewport});
}

}  // namespace vorna::uikit
