#pragma once
// Our flexbox: places an element tree inside a window of a given size.
//
// Supported: row and column (and reversed) directions, wrapping, grow, shrink and basis,
// gaps, justify and align (self, baseline in rows), padding, borders, margins (negative
// too; auto margins share the free space as in CSS: both sides centre, one side pushes),
// sizes in px, % and auto with min and max, absolute boxes with insets, and
// scrolling boxes whose content extent is recorded for their scroll state. A flex item's
// automatic minimum size is 0, so text shrinks (and ellipsizes) instead of overflowing.

#include "kelv/layout/element_tree.h"
#include "kelv/layout/layout_context.h"

namespace kelv {

// Lays out `root` to fill `size`; afterwards every element's bounds are in window
// coordinates with scroll offsets applied.
void layout_tree(Element& root, Size size, LayoutContext& cx);

// The first baseline of a laid-out element, from its top edge: its own text's, or else that
// of its first in-flow child that has one. None for boxes without text.
std::optional<float> first_baseline(Element& e, LayoutContext& cx);

// For elements that place their own children (lists): lays out `child` of `parent` at
// `position` in the parent's content box, with the given known sizes.
Size layout_child(Element& child, Element& parent, Point position, std::optional<float> width,
                  std::optional<float> height, LayoutContext& cx);

}  // namespace kelv
