#include "kelv/element/uniform_list.h"

#include <cmath>

#include "kelv/app/app.h"
#include "kelv/layout/flex.h"

namespace kelv {

bool UniformList::layout_children(LayoutContext& cx) {
    children.clear();
    auto& i = interact();
    if (!i.scroll) i.scroll = std::make_shared<ScrollState>();
    auto& st = *i.scroll;
    float pad_l = style.padding.left.resolve(std::nullopt).value_or(0) + style.border_widths.left;
    float pad_r = style.padding.right.resolve(std::nullopt).value_or(0) + style.border_widths.right;
    float pad_t = style.padding.top.resolve(std::nullopt).value_or(0) + style.border_widths.top;
    float pad_b = style.padding.bottom.resolve(std::nullopt).value_or(0) + style.border_widths.bottom;
    float inner_w = std::max(0.f, bounds.size.width - pad_l - pad_r);
    float inner_h = std::max(0.f, bounds.size.height - pad_t - pad_b);
    if (item_count == 0 || !build_rows || !cx.window() || !cx.app()) {
        content_size = {inner_w, 0};
        return true;
    }
    float h = row_height;
    if (h <= 0) {
        auto first = build_rows(0, 1, *cx.window(), *cx.app());
        if (!first.empty() && first[0]) {
            while (auto expanded = first[0]->expand(*cx.window(), *cx.app())) first[0] = std::move(expanded);
            h = layout_child(*first[0], *this, {0, 0}, inner_w, std::nullopt, cx).height;
        }
        if (h <= 0) h = 20;
        row_height = h;
    }
    float total = h * float(item_count);
    st.viewport = {inner_w, inner_h};
    st.content = {inner_w, total};
    if (st.pending_item) {
        size_t item = std::min(*st.pending_item, item_count - 1);
        float top = h * float(item);
        if (top < st.offset.y) st.offset.y = top;
        else if (top + h > st.offset.y + inner_h) st.offset.y = top + h - inner_h;
        st.pending_item.reset();
    }
    st.clamp();
    size_t first = size_t(std::floor(st.offset.y / h));
    size_t end = std::min(item_count, size_t(std::ceil((st.offset.y + inner_h) / h)) + 1);
    first = std::min(first, end);
    built_range = {first, end};
    auto rows = build_rows(first, end, *cx.window(), *cx.app());
    for (size_t k = 0; k < rows.size(); ++k) {
        if (!rows[k]) continue;
        AnyElement& row = rows[k];
        // Views inside rows render now, like the rest of the tree did before layout.
        while (auto expanded = row->expand(*cx.window(), *cx.app())) row = std::move(expanded);
        layout_child(*row, *this, {0, h * float(first + k)}, inner_w, h, cx);
        children.push_back(std::move(row));
    }
    content_size = {inner_w, total};
    return true;
}

UniformList uniform_list(ElementId id, size_t item_count, UniformList::RowBuilder build_rows) {
    UniformList l;
    l.element_id = std::move(id);
    l.item_count = item_count;
    l.build_rows = std::move(build_rows);
    l.style.overflow_y = Overflow::scroll;
    l.style.flex_direction = FlexDirection::column;
    l.interact().scroll = nullptr;
    return l;
}

}  // namespace kelv
