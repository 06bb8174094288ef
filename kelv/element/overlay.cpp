#include "kelv/element/overlay.h"

#include <algorithm>

#include "kelv/layout/flex.h"
#include "kelv/element/element_host.h"

namespace kelv {

Deferred deferred(AnyElement child) {
    Deferred d;
    d.style.position = Position::absolute;
    d.children.push_back(std::move(child));
    return d;
}

bool Anchored::layout_children(LayoutContext& cx) {
    for (auto& c : children) {
        if (!c) continue;
        // A child's margin in pixels keeps it that far from where the overlay lies.
        const Point offset{c->style.margin.left.resolve(std::nullopt).value_or(0),
                           c->style.margin.top.resolve(std::nullopt).value_or(0)};
        layout_child(*c, *this, offset, std::nullopt, std::nullopt, cx);
    }
    content_size = {};
    return true;
}

void translate_tree(Element& e, Point delta) {
    e.bounds.origin = e.bounds.origin + delta;
    for (auto& c : e.children)
        if (c) translate_tree(*c, delta);
}

namespace {

// Where an element of `size` starting at `start` (its position at `at`) lies
// on one axis of a window `area` long, `margin` clear of both ends where it
// can be; one longer than the room left lies at the start's margin.
float fitted_start(float start, float at, float size, float area, float margin, AnchorFit fit) {
    const float low = margin, high = area - margin;
    if (start >= low && start + size <= high) return start;
    if (fit == AnchorFit::flip) {
        // The same corner at `at`, on the position's other side.
        const float other = 2 * at - start - size;
        if (other >= low && other + size <= high) return other;
    }
    return std::max(low, std::min(start, high - size));
}

}  // namespace

void Anchored::after_layout(ElementHost& host) {
    Size area = host.viewport_size();
    for (auto& c : children) {
        if (!c) continue;
        Size sz = c->bounds.size;
        // Without a position the child stays where it was laid out (its margins included).
        const Point at = position.value_or(c->bounds.origin);
        Point start = at;
        if (anchor == AnchorCorner::top_right || anchor == AnchorCorner::bottom_right) start.x -= sz.width;
        if (anchor == AnchorCorner::bottom_left || anchor == AnchorCorner::bottom_right) start.y -= sz.height;
        start.x = fitted_start(start.x, at.x, sz.width, area.width, margin, fit);
        start.y = fitted_start(start.y, at.y, sz.height, area.height, margin, fit);
        translate_tree(*c, start - c->bounds.origin);
    }
}

Anchored anchored() {
    Anchored a;
    a.style.position = Position::absolute;
    a.style.width = px(0);
    a.style.height = px(0);
    return a;
}

}  // namespace kelv
