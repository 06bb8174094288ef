#include <gtest/gtest.h>

#include <string>

#include "kelv/element/virtual_list.h"
#include "kelv/testing/test_app.h"
#include "uikit/scroll_bar.h"

namespace vorna::uikit {
namespace {

TEST(ScrollThumb, TheThumbIsAsLongAsTheViewAgainstTheContentAndTravelsTheTrack) {
    const struct {
        float track, viewport, content, offset;
        ThumbPlace want;
        const char* what;
    } cases[] = {
        {300, 300, 600, 0, {0, 150}, "half the content in view: half the track"},
        {300, 300, 600, 300, {150, 150}, "at the end: the thumb at the track's end"},
        {300, 300, 600, 150, {75, 150}, "half way"},
        {300, 300, 2'600'000, 0, {0, 24}, "100,000 rows: never shorter than 24 px"},
        {300, 300, 2'600'000, 2'599'700, {276, 24}, "100,000 rows, at the end"},
        {200, 300, 600, 0, {0, 100}, "a track shorter than the view (under a header)"},
        {300, 300, 200, 0, {0, 300}, "everything fits: the whole track"},
        {300, 300, 600, 900, {150, 150}, "an offset past the end counts as the end"},
        {0, 300, 600, 0, {0, 0}, "not laid out yet"},
        {20, 300, 600, 0, {0, 10}, "a track shorter than the minimum thumb: half of it, with room to move"},
        {20, 300, 300, 0, {0, 20}, "everything fits on a short track: the whole of it"},
    };
    for (const auto& c : cases) {
        const ThumbPlace place = scroll_thumb_place(c.track, c.viewport, c.content, c.offset);
        EXPECT_FLOAT_EQ(place.top, c.want.top) << c.what;
        EXPECT_FLOAT_EQ(place.length, c.want.length) << c.what;
    }
    // A track 100 px long over 300 px more than the view: a press at 50 px centres the thumb there.
    EXPECT_FLOAT_EQ(scroll_thumb_place(100, 100, 400, 0).length, 25);
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(50 - 12.5f, 100, 100, 400), (50 - 12.5f) / 75 * 300);
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(75, 300, 300, 600), 150);
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(-40, 300, 300, 600), 0);
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(400, 300, 300, 600), 300);
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(10, 300, 300, 200), 0) << "nothing to scroll";
    EXPECT_FLOAT_EQ(scroll_offset_for_thumb(5, 20, 300, 600), 150) << "a short track still scrolls by its thumb";
}

// A list of rows 20 px tall in a 300 px high frame with its bar; presses on rows are counted.
struct ScrollBarOnAList : ::testing::Test {
    kelv::TestApp t;
    kelv::WindowId w{};
    kelv::VirtualListHandle rows;
    std::size_t count = 1000;
    int row_presses = 0;

    void open() {
        w = t.open_window({200, 300}, [this](kelv::Window&, kelv::App&) {
            auto list =
                kelv::virtual_list("rows", count,
                                   [this](const kelv::ItemPlace&, kelv::Window&, kelv::App&) {
                                       return kelv::AnyElement(kelv::div().h(20).w_full().on_mouse_down(
                                           kelv::MouseButton::left, [this](const kelv::MouseDownEvent&, kelv::Window&,
                                                                           kelv::App&) { ++row_presses; }));
                                   })
                    .item_height(20)
                    .track(rows)
                    .flex_1()
                    .min_h(0)
                    .w_full();
            return kelv::AnyElement(kelv::div().size_full().flex().flex_col().child(
                scroll_frame(std::move(list), "bar", rows.scroll()).flex_1().min_h(0).w_full()));
        });
        t.run_until_parked();
    }
    kelv::Bounds thumb() { return t.window(w).element_by_id("bar")->children.front()->bounds; }
    std::string value() { return t.platform_window(w).accessibility_node("bar")->value; }
    float offset() { return rows.scroll().offset().y; }
};

TEST_F(ScrollBarOnAList, TheFirstFrameShowsTheThumbSizedToTheContent) {
    open();
    const auto bar = t.bounds_of(w, "bar");
    ASSERT_TRUE(bar) << "20,000 px of rows in a 300 px frame";
    EXPECT_FLOAT_EQ(bar->right(), 200);
    EXPECT_FLOAT_EQ(bar->size.width, scroll_bar_width);
    EXPECT_FLOAT_EQ(thumb().size.height, min_scroll_thumb);
    EXPECT_FLOAT_EQ(thumb().top(), 0);
    EXPECT_EQ(t.platform_window(w).accessibility_node("bar")->role, "scrollbar");
    EXPECT_EQ(value(), "0");

    // The wheel moves the thumb with the rows.
    t.scroll(w, {100, 150}, kelv::ScrollDelta::pixels(0, -9850));
    t.run_until_parked();
    EXPECT_FLOAT_EQ(offset(), 9850);
    EXPECT_EQ(value(), "50");
    EXPECT_NEAR(thumb().center().y, 150, 0.5);
}

TEST_F(ScrollBarOnAList, ATrackPressJumpsAndTheHeldThumbFollowsThePointerAnywhere) {
    count = 30; // 600 px: a thumb of half the track
    open();
    ASSERT_FLOAT_EQ(thumb().size.height, 150);
    const float x = t.bounds_of(w, "bar")->center().x;

    // A press low on the track brings the thumb's centre there; the rows under the bar get nothing.
    t.mouse_down(w, {x, 250});
    t.run_until_parked();
    EXPECT_FLOAT_EQ(offset(), 300);
    EXPECT_FLOAT_EQ(thumb().top(), 150);
    t.mouse_up(w, {x, 250});
    EXPECT_EQ(row_presses, 0);

    // Held where it was grabbed (20 px into the thumb), the thumb follows the pointer, also past the window.
    t.mouse_down(w, {x, 170});
    t.mouse_move(w, {x, 120}, kelv::MouseButton::left);
    t.mouse_move(w, {x + 300, 95}, kelv::MouseButton::left);
    t.run_until_parked();
    EXPECT_FLOAT_EQ(thumb().top(), 75);
    EXPECT_FLOAT_EQ(offset(), 150);
    t.mouse_move(w, {x, -400}, kelv::MouseButton::left);
    t.run_until_parked();
    EXPECT_FLOAT_EQ(offset(), 0);
    t.mouse_up(w, {x, -400});
    EXPECT_EQ(row_presses, 0);
    EXPECT_EQ(value(), "0");

    // Rows beside the bar still take their presses.
    t.mouse_down(w, {50, 50});
    EXPECT_EQ(row_presses, 1);
}

TEST_F(ScrollBarOnAList, NoBarWhileEverythingFits) {
    count = 10; // 200 px in 300
    open();
    EXPECT_FALSE(t.bounds_of(w, "bar"));
    EXPECT_EQ(t.platform_window(w).accessibility_node("bar"), nullptr);
}

} // namespace
} // namespace vorna::uikit
