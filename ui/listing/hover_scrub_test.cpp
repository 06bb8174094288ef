#include "ui/listing/hover_scrub.h"

#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"

namespace vorna::ui {
namespace {

using core::HoverCommand;

// A preview that records what the scrub asks of it.
struct FakePreview : HoverScrubTarget {
    core::HoverPreview state;
    std::vector<HoverCommand> commands;
    std::vector<core::QueuedHover> moved_on;
    int ticks_started = 0;
    int redraws = 0;

    core::HoverPreview& hover() override { return state; }
    void begin_hover_preview(HoverCommand command) override { commands.push_back(std::move(command)); }
    void seek_hover_preview(const core::QueuedHover& item) override { moved_on.push_back(item); }
    void start_hover_tick() override { ++ticks_started; }
    void redraw() override { ++redraws; }
};

// A window whose root follows the drag the way the explorer's root does, over
// a scrub bar drawn at x 100 to 300 where a press starts the drag.
struct HoverScrubTest : ::testing::Test {
    kelv::TestApp t;
    FakePreview preview;
    bool dragging = false;
    const HoverPreviewBounds bounds{.left = 100, .width = 200};
    kelv::WindowId w{};

    void SetUp() override {
        preview.state.enter("/v/clip.mp4", true, 120);
        w = t.open_window({500, 200}, [this](kelv::Window&, kelv::App&) {
            return kelv::div()
                .size_full()
                .on_mouse_move([this](const kelv::MouseMoveEvent& e, kelv::Window&, kelv::App&) {
                    hover_scrub_pointer_moved(preview, dragging, bounds, e);
                })
                .on_mouse_up(kelv::MouseButton::left, [this](const kelv::MouseUpEvent&, kelv::Window&,
                                                             kelv::App&) { hover_scrub_released(preview, dragging); })
                .child(kelv::div()
                           .id("thumb-scrub")
                           .absolute()
                           .left(bounds.left)
                           .top(50)
                           .w(bounds.width)
                           .h(100)
                           .on_mouse_down(kelv::MouseButton::left,
                                          [this](const kelv::MouseDownEvent& e, kelv::Window&, kelv::App&) {
                                              hover_scrub_pressed(preview, dragging, bounds, e.position.x);
                                          }));
        });
    }
    void press(float x = 200) { t.mouse_down(w, {x, 100}); }
    void drag_to(float x) { t.mouse_move(w, {x, 100}, kelv::MouseButton::left); }
    std::optional<double> last_still() const {
        if (preview.commands.empty() || preview.commands.back().kind != HoverCommand::Kind::still) return std::nullopt;
        return preview.commands.back().seconds;
    }
};

TEST_F(HoverScrubTest, DraggingPastEitherEdgeShowsTheStartOrTheEnd) {
    press(100);
    EXPECT_EQ(last_still(), 0.0) << "the bar's left edge is the start";
    EXPECT_TRUE(dragging);
    EXPECT_EQ(preview.ticks_started, 1);
    drag_to(20);
    EXPECT_EQ(last_still(), 0.0);
    drag_to(250);
    EXPECT_EQ(last_still(), 90.0);
    drag_to(480);
    EXPECT_EQ(last_still(), 120.0);
    EXPECT_EQ(preview.commands.back().path, "/v/clip.mp4");
    EXPECT_TRUE(preview.state.scrubbing && preview.state.held);
    EXPECT_EQ(preview.state.position, 120.0);

    // The pointer reached another video's tile and left this one meanwhile.
    preview.state.forget_path("/v/clip.mp4");
    preview.state.enter("/v/next.mp4", true, 8);
    t.mouse_up(w, {480, 100});
    EXPECT_FALSE(dragging);
    EXPECT_EQ(preview.commands.back(), HoverCommand::hide());
    EXPECT_EQ(preview.moved_on, (std::vector<core::QueuedHover>{{"/v/next.mp4", true, 8}}));
    EXPECT_FALSE(preview.state.queued.has_value()) << "the queued item is taken";
    const std::size_t commands = preview.commands.size();
    drag_to(200);
    EXPECT_EQ(preview.commands.size(), commands) << "after the drag, moves do nothing";
}

TEST_F(HoverScrubTest, AMoveWithTheButtonUpEndsTheDragAndPlaysOnFromThere) {
    press();
    drag_to(150);
    t.mouse_move(w, {160, 100});
    EXPECT_FALSE(dragging);
    EXPECT_EQ(preview.commands.back().kind, HoverCommand::Kind::show);
    EXPECT_EQ(preview.commands.back().seconds, 30.0) << "resumes at the scrubbed time";
    const std::size_t commands = preview.commands.size();
    t.mouse_up(w, {160, 100});
    EXPECT_EQ(preview.commands.size(), commands) << "a release after the drag ended does nothing";
}

TEST_F(HoverScrubTest, APreviewWithoutALengthOrABarNotYetDrawnKeepsItsPosition) {
    preview.state = {};
    preview.state.enter("/v/clip.mp4", false, 0);
    press();
    EXPECT_FALSE(dragging);
    EXPECT_TRUE(preview.commands.empty()) << "no length, no still";
    EXPECT_EQ(preview.state.position, 0.0);
    EXPECT_EQ(preview.redraws, 1);

    FakePreview unsized;
    unsized.state.enter("/v/clip.mp4", true, 120);
    unsized.state.held = true;
    scrub_hover_preview(unsized, {.left = 100, .width = 0}, 150);
    bool drag = false;
    hover_scrub_pressed(unsized, drag, {.left = 100, .width = 0}, 150);
    EXPECT_TRUE(unsized.commands.empty());
    EXPECT_EQ(unsized.redraws, 0) << "no width, no redraw either";
}

} // namespace
} // namespace vorna::ui
