// The resize band of a window whose frame the program draws itself: a press
// in it hands the resize to the window system, as a press on a frame the
// window system draws would.
#pragma once

#include <optional>

#include "kelv/geometry/geometry.h"
#include "kelv/platform/platform_types.h"

namespace kelv {

// How far in from each edge a press resizes, and how far along an edge from
// a corner it resizes both ways.
inline constexpr float frame_resize_band = 5.0F;
inline constexpr float frame_resize_corner = 16.0F;

// The edge or corner at `position` (window coordinates) of a window of
// `size`; none inside the band and on an edge the window is tiled against
// (it lies against a screen edge or another window there).
std::optional<ResizeEdge> frame_resize_edge(Point position, Size size, Tiling tiling);

// The pointer shape over that edge.
CursorStyle frame_resize_cursor(ResizeEdge edge);

} // namespace kelv
