#include "kelv/window/frame_edges.h"

#include <gtest/gtest.h>

namespace kelv {
namespace {

TEST(FrameEdges, TheBandResizesByItsEdgeOrCornerAndATiledEdgeNot) {
    const Size size{800, 600};
    struct Case {
        Point at;
        Tiling tiling;
        std::optional<ResizeEdge> edge;
    };
    const Case cases[] = {
        {{400, 300}, {}, std::nullopt},
        {{400, 0}, {}, ResizeEdge::top},
        {{400, 599}, {}, ResizeEdge::bottom},
        {{2, 300}, {}, ResizeEdge::left},
        {{797, 300}, {}, ResizeEdge::right},
        {{0, 0}, {}, ResizeEdge::top_left},
        {{799, 599}, {}, ResizeEdge::bottom_right},
        // Near a corner along one edge's band: both of the corner's edges.
        {{790, 2}, {}, ResizeEdge::top_right},
        {{2, 590}, {}, ResizeEdge::bottom_left},
        {{10, 10}, {}, std::nullopt},
        {{400, 5}, {}, std::nullopt},
        // Against the screen's top: the top is no edge, its corners only sideways.
        {{400, 0}, {.top = true}, std::nullopt},
        {{0, 0}, {.top = true}, ResizeEdge::left},
        {{797, 300}, {.top = true, .right = true, .bottom = true, .left = true}, std::nullopt},
        {{-1, 300}, {}, std::nullopt},
        {{800, 300}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_resize_edge(c.at, size, c.tiling), c.edge) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(frame_resize_cursor(ResizeEdge::bottom_right), CursorStyle::resize_up_left_down_right);
    EXPECT_EQ(frame_resize_cursor(ResizeEdge::top_right), CursorStyle::resize_up_right_down_left);
    EXPECT_EQ(frame_resize_cursor(ResizeEdge::left), CursorStyle::resize_left_right);
}

} // namespace
} // namespace kelv
