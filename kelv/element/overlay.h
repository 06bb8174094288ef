#pragma once
// Overlays: a deferred element is painted (and hit-tested) after everything else in the
// window, lowest priority first; an anchored element is placed at a window position and
// brought inside the window where it would stick out.

#include "kelv/element/element.h"

namespace kelv {

class Deferred : public Element {
public:
    int priority = 0;
    Deferred with_priority(int p) && { priority = p; return std::move(*this); }
    bool is_deferred() const override { return true; }
    int deferred_priority() const override { return priority; }
};
Deferred deferred(AnyElement child);

enum class AnchorCorner : uint8_t { top_left, top_right, bottom_left, bottom_right };

// How an anchored element that would stick out of the window on an axis is brought in.
enum class AnchorFit : uint8_t {
    slide,  // moved along the axis just far enough
    flip,   // drawn on the other side of its position where it fits there, else slid
};

class Anchored : public Element {
public:
    std::optional<Point> position;  // window coordinates; none: where the element lies
    AnchorCorner anchor = AnchorCorner::top_left;
    AnchorFit fit = AnchorFit::slide;
    float margin = 0;  // kept clear between the element and the window's edges where it can be
    Anchored at(Point p) && { position = p; return std::move(*this); }
    Anchored anchor_corner(AnchorCorner c) && { anchor = c; return std::move(*this); }
    Anchored fit_by(AnchorFit f) && { fit = f; return std::move(*this); }
    Anchored window_margin(float m) && { margin = m; return std::move(*this); }
    Anchored child(AnyElement c) && { children.push_back(std::move(c)); return std::move(*this); }
    bool layout_children(LayoutContext& cx) override;
    void after_layout(ElementHost& host) override;
};
Anchored anchored();

// Moves a laid-out subtree by `delta`.
void translate_tree(Element& e, Point delta);

}  // namespace kelv
