#include "kelv/window/frame_edges.h"

namespace kelv {

std::optional<ResizeEdge> frame_resize_edge(Point position, Size size, Tiling tiling) {
    if (position.x < 0 || position.y < 0 || position.x >= size.width || position.y >= size.height) return std::nullopt;
    const auto near = [](float distance, float reach) { return distance < reach; };
    const float right = size.width - position.x;
    const float bottom = size.height - position.y;
    const bool top_band = !tiling.top && near(position.y, frame_resize_band);
    const bool bottom_band = !tiling.bottom && near(bottom, frame_resize_band);
    const bool left_band = !tiling.left && near(position.x, frame_resize_band);
    const bool right_band = !tiling.right && near(right, frame_resize_band);
    // In a band, a press near a corner takes both of that corner's edges.
    const bool by_top = !tiling.top && near(position.y, frame_resize_corner);
    const bool by_bottom = !tiling.bottom && near(bottom, frame_resize_corner);
    const bool by_left = !tiling.left && near(position.x, frame_resize_corner);
    const bool by_right = !tiling.right && near(right, frame_resize_corner);
    if ((top_band && by_left) || (left_band && by_top)) return ResizeEdge::top_left;
    if ((top_band && by_right) || (right_band && by_top)) return ResizeEdge::top_right;
    if ((bottom_band && by_left) || (left_band && by_bottom)) return ResizeEdge::bottom_left;
    if ((bottom_band && by_right) || (right_band && by_bottom)) return ResizeEdge::bottom_right;
    if (top_band) return ResizeEdge::top;
    if (bottom_band) return ResizeEdge::bottom;
    if (left_band) return ResizeEdge::left;
    if (right_band) return ResizeEdge::right;
    return std::nullopt;
}

CursorStyle frame_resize_cursor(ResizeEdge edge) {
    switch (edge) {
    case ResizeEdge::top:
    case ResizeEdge::bottom: return CursorStyle::resize_up_down;
    case ResizeEdge::left:
    case ResizeEdge::right: return CursorStyle::resize_left_right;
    case ResizeEdge::top_left:
    case ResizeEdge::bottom_right: return CursorStyle::resize_up_left_down_right;
    case ResizeEdge::top_right:
    case ResizeEdge::bottom_left: return CursorStyle::resize_up_right_down_left;
    }
    return CursorStyle::arrow;
}

} // namespace kelv
