#include "kelv/element/virtual_list.h"

#include <algorithm>

#include "kelv/layout/flex.h"

namespace kelv {

namespace {

void expand_tree(AnyElement& e, Window& window, App& app) {
    if (!e) return;
    while (auto expanded = e->expand(window, app)) e = std::move(expanded);
    for (auto& c : e->children) expand_tree(c, window, app);
}

bool holds_focus(const Element& e, const Window& window) {
    if (e.interactivity && e.interactivity->focus && e.interactivity->focus->is_focused(window)) return true;
    for (auto& c : e.children)
        if (c && holds_focus(*c, window)) return true;
    return false;
}

// Where rows lie: fixed pitches are computed, measured ones summed once per change.
struct Rows {
    size_t count = 0;
    float pitch = 0;  // fixed rows: height plus gap; 0 when measured
    const std::vector<double>* tops = nullptr;

    double top(size_t row) const { return pitch > 0 ? double(pitch) * double(row) : (*tops)[std::min(row, count)]; }
    // The row at offset y (the last one past the end).
    size_t at(double y) const {
        if (count == 0) return 0;
        if (pitch > 0) return std::min(count - 1, size_t(std::max(0.0, std::floor(y / double(pitch)))));
        auto it = std::upper_bound(tops->begin(), tops->begin() + long(count) + 1, y);
        size_t row = size_t(std::max<long>(0, long(it - tops->begin()) - 1));
        return std::min(row, count - 1);
    }
};

}  // namespace

VirtualListState& virtual_list_state(ScrollState& scroll) {
    if (!scroll.list_state) scroll.list_state = std::make_shared<VirtualListState>();
    return *static_cast<VirtualListState*>(scroll.list_state.get());
}

bool VirtualList::layout_children(LayoutContext& cx) {
    children.clear();
    auto& i = interact();
    if (!i.scroll) i.scroll = std::make_shared<ScrollState>();
    ScrollState& scroll = *i.scroll;
    VirtualListState& st = virtual_list_state(scroll);
    float pad_l = style.padding.left.resolve(std::nullopt).value_or(0) + style.border_widths.left;
    float pad_r = style.padding.right.resolve(std::nullopt).value_or(0) + style.border_widths.right;
    float pad_t = style.padding.top.resolve(std::nullopt).value_or(0) + style.border_widths.top;
    float pad_b = style.padding.bottom.resolve(std::nullopt).value_or(0) + style.border_widths.bottom;
    float inner_w = std::max(0.f, bounds.size.width - pad_l - pad_r);
    float inner_h = std::max(0.f, bounds.size.height - pad_t - pad_b);
    Window* window = cx.window();
    App* app = cx.app();

    // Columns and item width come from this layout's width.
    size_t cols = 1;
    float item_w = inner_w;
    if (grid) {
        cols = std::max<size_t>(1, size_t(std::floor((inner_w + style.gap_x) / std::max(1.f, cell.width + style.gap_x))));
        item_w = std::max(0.f, (inner_w - style.gap_x * float(cols - 1)) / float(cols));
    }
    st.columns = cols;
    size_t row_count = (item_count + cols - 1) / cols;

    // Row positions.
    Rows rows{row_count, 0, &st.tops};
    bool measured = !grid && item_height_px <= 0;
    if (grid) rows.pitch = cell.height + style.gap_y;
    else if (!measured) rows.pitch = item_height_px;
    if (measured) {
        if (st.heights.size() != item_count) {
            st.heights.resize(item_count, 0.f);
            st.tops_stale = true;
        }
        if (st.tops_stale) {
            // The item at the top of the view stays put while heights become known (the
            // estimate for the items above it changes as more are measured).
            std::optional<std::pair<size_t, double>> anchor;
            if (st.tops.size() == item_count + 1 && item_count > 0) {
                size_t row = rows.at(scroll.offset.y);
                anchor = {row, double(scroll.offset.y) - st.tops[row]};
            }
            double sum = 0;
            size_t known = 0;
            for (float h : st.heights)
                if (h > 0) sum += h, ++known;
            double estimate = known ? sum / double(known) : 20.0;
            st.tops.assign(item_count + 1, 0.0);
            for (size_t k = 0; k < item_count; ++k) st.tops[k + 1] = st.tops[k] + (st.heights[k] > 0 ? st.heights[k] : estimate);
            st.tops_stale = false;
            if (anchor) scroll.offset.y = float(st.tops[anchor->first] + anchor->second);
        }
    }
    float total = row_count ? float(rows.top(row_count) - (grid ? style.gap_y : 0)) : 0;
    scroll.viewport = {inner_w, inner_h};
    scroll.content = {inner_w, total};
    // Measured rows count at their average height.
    const double pitch = rows.pitch > 0 ? double(rows.pitch) : row_count ? double(total) / double(row_count) : 0;
    const double fitted = pitch > 0 ? std::floor((double(inner_h) + (grid ? double(style.gap_y) : 0)) / pitch) : 0;
    st.page_rows = std::max<size_t>(1, size_t(std::max(0.0, fitted)));
    if (st.reveal && row_count) {
        size_t row = std::min(*st.reveal / cols, row_count - 1);
        float top = float(rows.top(row)), bottom = float(rows.top(row + 1) - (grid ? style.gap_y : 0));
        if (top < scroll.offset.y) scroll.offset.y = top;
        else if (bottom > scroll.offset.y + inner_h) scroll.offset.y = bottom - inner_h;
        st.reveal.reset();
    }
    scroll.clamp();
    if (item_count == 0 || !build_item || !window || !app) {
        content_size = {inner_w, total};
        st.built = {0, 0};
        return true;
    }

    auto build = [&](size_t index, Point at, bool in_view) -> bool {
        AnyElement item = build_item(ItemPlace{index, item_w}, *window, *app);
        if (!item) return false;
        expand_tree(item, *window, *app);
        item->item_key = index + 1;
        if (!item->accessibility) item->accessibility = std::make_unique<Accessibility>();
        if (item->accessibility->role.empty()) item->accessibility->role = grid ? "gridcell" : "listitem";
        item->accessibility->set_size = item_count;
        item->accessibility->position_in_set = index + 1;
        std::optional<float> height = grid ? std::optional(cell.height) : measured ? std::nullopt : std::optional(item_height_px);
        // Positions are in the content box: the layout adds the padding when it places children.
        Size size = layout_child(*item, *this, at, item_w, height, cx);
        if (measured && in_view && st.heights[index] != size.height) {
            st.heights[index] = size.height;
            st.tops_stale = true;
        }
        children.push_back(std::move(item));
        return true;
    };

    // The rows in view; measured rows follow one another as tall as they came out. Scrolled
    // content shows through the padding too, so the view reaches over it at both ends.
    const double view_top = double(scroll.offset.y) - pad_t, view_bottom = view_top + bounds.size.height;
    size_t first_row = rows.at(view_top);
    size_t first = first_row * cols, end = first;
    double y = rows.top(first_row);
    for (size_t row = first_row; row < row_count && y < view_bottom; ++row) {
        float tallest = 0;
        for (size_t col = 0; col < cols && row * cols + col < item_count; ++col) {
            size_t index = row * cols + col;
            if (build(index, {float(col) * (item_w + style.gap_x), float(y)}, true))
                tallest = std::max(tallest, children.back()->bounds.size.height);
            end = index + 1;
        }
        y += measured && tallest > 0 ? double(tallest) : rows.top(row + 1) - rows.top(row);
    }
    st.built = {first, end};

    // The item holding focus stays built out of view, so its keys still reach it.
    if (st.focused_item && *st.focused_item < item_count && (*st.focused_item < first || *st.focused_item >= end)) {
        size_t index = *st.focused_item, row = index / cols;
        build(index, {float(index % cols) * (item_w + style.gap_x), float(rows.top(row))}, false);
    }
    st.focused_item.reset();
    for (size_t k = 0; k < children.size(); ++k)
        if (holds_focus(*children[k], *window)) st.focused_item = children[k]->item_key - 1;
    if (!accessibility) accessibility = std::make_unique<Accessibility>();
    if (accessibility->role.empty()) accessibility->role = grid ? "grid" : "list";
    accessibility->set_size = item_count;
    content_size = {inner_w, total};
    return true;
}

VirtualList virtual_list(ElementId id, size_t count, VirtualList::ItemBuilder build) {
    VirtualList l;
    l.element_id = std::move(id);
    l.item_count = count;
    l.build_item = std::move(build);
    l.style.overflow_y = Overflow::scroll;
    l.style.flex_direction = FlexDirection::column;
    l.interact().scroll = nullptr;  // the window keeps it by id unless a handle is tracked
    return l;
}

VirtualList virtual_grid(ElementId id, size_t count, Size cell, VirtualList::ItemBuilder build) {
    VirtualList l = virtual_list(std::move(id), count, std::move(build));
    l.grid = true;
    l.cell = cell;
    return l;
}

}  // namespace kelv
