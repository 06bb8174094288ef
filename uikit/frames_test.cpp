#include <gtest/gtest.h>

#include "kelv/element/text_input.h"
#include "kelv/testing/test_app.h"
#include "uikit/buttons.h"
#include "uikit/frames.h"

namespace vorna::uikit {
namespace {

const Palette frame_palette = Palette::for_mode(false);

TEST(InputFrame, FocusingChangesOnlyTheBorderAndColorsTheRing) {
    kelv::TestApp t;
    bool focused = false;
    auto w = t.open_window({300, 120}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().p(20).flex_col().child(kelv::div().id("frame").child(
            input_frame(focused, std::nullopt, frame_palette, kelv::div().id("child").w(50).h(18)))));
    });
    auto frame = [&]() -> kelv::Element& { return *t.window(w).element_by_id("frame")->children[0]; };
    const auto frame_before = frame().bounds, child_before = *t.bounds_of(w, "child");
    EXPECT_FLOAT_EQ(frame_before.size.height, 20) << "the child plus the 1 px border above and below";
    EXPECT_EQ(frame().style.border_color, hsla(frame_palette.border));
    ASSERT_EQ(frame().children.size(), 2u) << "the ring waits, uncoloured";
    EXPECT_TRUE(frame().children[0]->style.border_color.is_transparent());

    focused = true;
    t.window(w).refresh();
    t.run_until_parked();
    EXPECT_EQ(frame().bounds, frame_before);
    EXPECT_EQ(*t.bounds_of(w, "child"), child_before);
    EXPECT_EQ(frame().style.border_color, hsla(frame_palette.accent_border));
    ASSERT_EQ(frame().children.size(), 2u);
    auto& ring = *frame().children[0];
    // Insets count from the padding box, inside the 1 px border.
    EXPECT_EQ(ring.bounds, (kelv::Bounds{{frame_before.left() + 1 - 4, frame_before.top() + 1 - 4},
                                         {frame_before.size.width - 2 + 8, frame_before.size.height - 2 + 8}}));
    EXPECT_EQ(ring.style.border_color, hsla(frame_palette.accent_soft));
    EXPECT_FLOAT_EQ(ring.style.border_widths.top, 3);
    EXPECT_FALSE(ring.style.background);
}

TEST(InputFrame, AControlInsideTakesAClickWhoseReleaseComesAfterTheFocusWent) {
    kelv::TestApp t;
    bool focused = true;
    int clicks = 0;
    auto w = t.open_window({300, 120}, [&](kelv::Window&, kelv::App&) {
        // No ids inside: the control is known only by its place in the tree.
        auto control = kelv::div()
                           .w(20)
                           .h(18)
                           .on_mouse_down(kelv::MouseButton::left,
                                          [&](const kelv::MouseDownEvent&, kelv::Window& window, kelv::App&) {
                                              focused = false; // the press takes the focus from the field
                                              window.refresh();
                                          })
                           .on_click([&](const kelv::ClickEvent&, kelv::Window&, kelv::App&) { ++clicks; });
        return kelv::AnyElement(kelv::div().p(20).child(
            input_frame(focused, 24.f, frame_palette, kelv::div().flex_row().child(std::move(control)))));
    });
    const kelv::Point inside{20 + 1 + 10 + 5, 20 + 12};
    t.mouse_down(w, inside);
    t.run_until_parked();
    EXPECT_FALSE(focused);
    t.mouse_up(w, inside);
    EXPECT_EQ(clicks, 1);
}

TEST(Frames, SegmentedGroupAndDividerKeepTheirShape) {
    kelv::TestApp t;
    auto w = t.open_window({300, 120}, [&](kelv::Window&, kelv::App&) {
        std::vector<kelv::AnyElement> one;
        one.push_back(icon_button({.icon = "list", .id = "only", .width = 26, .height = 26}, frame_palette));
        return kelv::AnyElement(kelv::div()
                                    .flex_col()
                                    .child(kelv::div().id("group").flex_row().child(segmented_button_group(std::move(one), frame_palette, 28)))
                                    .child(kelv::div().id("row").w(200).flex_row().child(divider(frame_palette)))
                                    .child(kelv::div().id("box").w(120).child(divider(frame_palette))));
    });
    auto& group = *t.window(w).element_by_id("group")->children[0];
    EXPECT_EQ(group.bounds.size, (kelv::Size{26 + 2 * 2 + 2, 28}));
    EXPECT_EQ(group.style.background, hsla(frame_palette.control));
    EXPECT_EQ(group.style.border_color, hsla(frame_palette.border));
    EXPECT_EQ(t.window(w).element_by_id("row")->children[0]->bounds.size, (kelv::Size{200, 1}));
    EXPECT_EQ(t.window(w).element_by_id("box")->children[0]->bounds.size, (kelv::Size{120, 1}));
}

}  // namespace
}  // namespace vorna::uikit
