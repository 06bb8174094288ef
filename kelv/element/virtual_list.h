#pragma once
// Virtual lists and grids: of many items only those in view are built, at each layout.
//
// A list stacks items of any height (measured when first built; items not yet built are
// taken to be as tall as the average); a grid places cells of one size in as many columns as
// the width holds. Either way the item builder learns the width it gets at the layout that
// builds it, so a resize never shows a frame laid out for the old width. The item holding
// keyboard focus stays built while it is scrolled out of view, so keys typed into it still
// arrive. Each item tells assistive programs its place in the list.
//
// Built from a view, the builder receives the view and its context like a method would:
//   virtual_list(cx, "files", rows.size(), [](FileList& self, const ItemPlace& at, Window& w,
//                                             Context<FileList>& cx) { return self.row(at, w, cx); })

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kelv/element/element.h"

namespace kelv {

// Where an item goes: its index and the width it gets.
struct ItemPlace {
    size_t index = 0;
    float width = 0;
};

// What a virtual list keeps across frames (inside its scroll state, which the window keeps
// by element id or the view keeps by handle): measured heights, the focused item and, for
// grids, the columns of the last layout.
struct VirtualListState {
    std::vector<float> heights;  // measured item heights; 0 = not measured yet
    std::vector<double> tops;    // row tops, one more than rows, rebuilt when heights change
    bool tops_stale = true;
    std::optional<size_t> focused_item;
    std::optional<size_t> reveal;  // bring this item into view at the next layout
    size_t columns = 1;
    std::pair<size_t, size_t> built{0, 0};  // the items in view at the last layout
    size_t page_rows = 1;                   // rows wholly in view at the last layout, at least 1
};
VirtualListState& virtual_list_state(ScrollState& scroll);

class VirtualListHandle {
public:
    void scroll_to_item(size_t index) { state().reveal = index; }
    // Forgets measured heights (the items changed).
    void reset_heights() {
        state().heights.clear();
        state().tops_stale = true;
    }
    // Grids: columns at the last layout (arrow keys move by this many items up and down).
    size_t columns() const { return state().columns; }
    std::pair<size_t, size_t> visible_items() const { return state().built; }
    // The rows (grids: rows of cells) the view holds wholly at the last layout,
    // at least 1: what Page Down and Page Up move by.
    size_t page_rows() const { return state().page_rows; }
    std::optional<size_t> focused_item() const { return state().focused_item; }
    const ScrollHandle& scroll() const { return scroll_; }

private:
    VirtualListState& state() const { return virtual_list_state(*scroll_.state()); }
    ScrollHandle scroll_;
};

class VirtualList : public Element, public Styled<VirtualList>, public InteractiveElement<VirtualList> {
public:
    using Styled<VirtualList>::self;
    using ItemBuilder = std::function<AnyElement(const ItemPlace&, Window&, App&)>;

    size_t item_count = 0;
    ItemBuilder build_item;
    float item_height_px = 0;  // lists: 0 measures each item
    Size cell;                  // grids: the smallest cell; columns share the spare width
    bool grid = false;

    VirtualList item_height(float h) && { item_height_px = h; return self(); }
    VirtualList track(const VirtualListHandle& handle) && {
        interact().scroll = handle.scroll().state();
        return self();
    }
    bool layout_children(LayoutContext& cx) override;
};

// A list of `count` items of any height.
VirtualList virtual_list(ElementId id, size_t count, VirtualList::ItemBuilder build);
// A grid of `count` cells at least `cell` large.
VirtualList virtual_grid(ElementId id, size_t count, Size cell, VirtualList::ItemBuilder build);

// The same, with a builder that receives the view (`cx` is a view's Context<V>):
// build(V& self, const ItemPlace&, Window&, Context<V>&) -> AnyElement. The list holds the
// view weakly and builds nothing once it is gone.
template <class Cx, class F>
VirtualList::ItemBuilder view_item_builder(Cx& cx, F build) {
    return [weak = cx.weak_entity(), build = std::move(build)](const ItemPlace& at, Window& window, App& app) mutable {
        AnyElement item;
        weak.update(app, [&](auto& self, auto& view_cx) { item = build(self, at, window, view_cx); });
        return item;
    };
}
template <class Cx, class F>
VirtualList virtual_list(Cx& cx, ElementId id, size_t count, F build) {
    return virtual_list(std::move(id), count, view_item_builder(cx, std::move(build)));
}
template <class Cx, class F>
VirtualList virtual_grid(Cx& cx, ElementId id, size_t count, Size cell, F build) {
    return virtual_grid(std::move(id), count, cell, view_item_builder(cx, std::move(build)));
}

}  // namespace kelv
