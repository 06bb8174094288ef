#include "ui/listing/hover_scrub.h"

#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"

namespace vorna::ui {
namespace {

// A preview that records what the scrub asks of it.
struct FakePreview : HoverScrubTarget {
    HoverScrubState state;
    std::vector<std::optional<core::HoverSeekRequest>> seeks;
    int delayed = 0;
    std::vector<core::HoverSeekRequest> held_back_seeks;
    int redraws = 0;

    HoverScrubState& scrub_state() override { return state; }
    void begin_hover_seek(std::optional<core::HoverSeekRequest> seek) override { seeks.push_back(std::move(seek)); }
    void apply_delayed_hover_state() override { ++delayed; }
    void seek_hover_preview(const core::HoverSeekRequest& seek) override { held_back_seeks.push_back(seek); }
    void redraw() override { ++redraws; }
};

// A window whose root follows the drag the way the explorer's root does, over
// a preview drawn at x 100 to 300 where a press starts the drag.
struct HoverScrubTest : ::testing::Test {
    kelv::TestApp t;
    FakePreview preview;
    bool dragging = false;
    const HoverPreviewBounds bounds{.left = 100, .width = 200};
    kelv::WindowId w{};

    void SetUp() override {
        preview.state = {.video_with_duration = true, .path = "/v/clip.mp4", .duration = 120, .scrub_allowed = true};
        w = t.open_window({500, 200}, [this](kelv::Window&, kelv::App&) {
            return kelv::div()
                .size_full()
                .on_mouse_move([this](const kelv::MouseMoveEvent& e, kelv::Window&, kelv::App&) {
                    hover_scrub_pointer_moved(preview, dragging, bounds, e);
                })
                .on_mouse_up(kelv::MouseButton::left, [this](const kelv::MouseUpEvent&, kelv::Window&,
                                                             kelv::App&) { hover_scrub_released(preview, dragging); })
                .child(kelv::div()
                           .id("preview")
                           .absolute()
                           .left(bounds.left)
                           .top(50)
                           .w(bounds.width)
                           .h(100)
                           .on_mouse_down(kelv::MouseButton::left, [this](const kelv::MouseDownEvent&, kelv::Window&,
                                                                          kelv::App&) { dragging = true; }));
        });
    }
    void press() { t.mouse_down(w, {200, 100}); }
    void drag_to(float x) { t.mouse_move(w, {x, 100}, kelv::MouseButton::left); }
    std::optional<double> last_seek() const {
        return preview.seeks.empty() || !preview.seeks.back() ? std::nullopt
                                                              : std::optional(preview.seeks.back()->seconds);
    }
};

TEST_F(HoverScrubTest, DraggingPastEitherEdgeSeeksToTheStartOrTheEnd) {
    press();
    drag_to(20);
    EXPECT_EQ(last_seek(), 0.0);
    drag_to(250);
    EXPECT_EQ(last_seek(), 90.0);
    drag_to(480);
    EXPECT_EQ(last_seek(), 120.0);
    EXPECT_EQ(preview.seeks.back()->path, "/v/clip.mp4");
    EXPECT_TRUE(preview.state.scrubbing && preview.state.scrub_shown);
    EXPECT_EQ(preview.state.scrub_position, 120.0);
    EXPECT_EQ(preview.state.scrub_generation, 3u);

    preview.state.pending_seek = core::HoverSeekRequest{.path = "/v/next.mp4", .seconds = 0};
    t.mouse_up(w, {480, 100});
    EXPECT_FALSE(dragging);
    EXPECT_EQ(preview.delayed, 1);
    EXPECT_EQ(preview.held_back_seeks, (std::vector<core::HoverSeekRequest>{{.path = "/v/next.mp4", .seconds = 0}}));
    EXPECT_FALSE(preview.state.pending_seek.has_value()) << "the held-back seek is taken";
    const std::size_t seeks = preview.seeks.size();
    drag_to(200);
    EXPECT_EQ(preview.seeks.size(), seeks) << "after the drag, moves do nothing";
}

TEST_F(HoverScrubTest, AMoveWithTheButtonUpEndsTheDragAsTheReleaseDoes) {
    press();
    drag_to(150);
    t.mouse_move(w, {160, 100});
    EXPECT_FALSE(dragging);
    EXPECT_EQ(preview.delayed, 1);
    t.mouse_up(w, {160, 100});
    EXPECT_EQ(preview.delayed, 1) << "a release after the drag ended does nothing";
}

TEST_F(HoverScrubTest, AStillPictureOrAPreviewNotYetDrawnKeepsItsPosition) {
    preview.state.video_with_duration = false;
    press();
    drag_to(250);
    EXPECT_EQ(preview.seeks, (std::vector<std::optional<core::HoverSeekRequest>>{std::nullopt}));
    EXPECT_EQ(preview.state.scrub_position, 0.0);
    EXPECT_FALSE(preview.state.scrubbing);
    EXPECT_EQ(preview.redraws, 1);

    FakePreview unsized;
    unsized.state = preview.state;
    scrub_hover_preview(unsized, {.left = 100, .width = 0}, 150);
    EXPECT_TRUE(unsized.seeks.empty());
    EXPECT_EQ(unsized.redraws, 0) << "no width, no redraw either";
}

} // namespace
} // namespace vorna::ui
