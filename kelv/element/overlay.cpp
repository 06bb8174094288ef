#include "kelv/element/overlay.h"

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
    for (auto& c : children)
        if (c) layout_child(*c, *this, {0, 0}, std::nullopt, std::nullopt, cx);
    content_size = {};
    return true;
}

void translate_tree(Element& e, Point delta) {
    e.bounds.origin = e.bounds.origin + delta;
    for (auto& c : e.children)
        if (c) translate_tree(*c, delta);
}

void Anchored::after_layout(ElementHost& host) {
    Size area = host.viewport_size();
    for (auto& c : children) {
        if (!c) continue;
        Size sz = c->bounds.size;
        Point at = position.value_or(bounds.origin);
        if (anchor == AnchorCorner::top_right || anchor == AnchorCorner::bottom_right) at.x -= sz.width;
        if (anchor == AnchorCorner::bottom_left || anchor == AnchorCorner::bottom_right) at.y -= sz.height;
        // Slide back inside the window where it would stick out.
        at.x = std::max(0.f, std::min(at.x, area.width - sz.width));
        at.y = std::max(0.f, std::min(at.y, area.height - sz.height));
        translate_tree(*c, at - c->bounds.origin);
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
