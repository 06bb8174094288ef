#include "kelv/paint/painter.h"

#include <gtest/gtest.h>

#include <set>

#include "kelv/element/media.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct ShadowTest : ::testing::Test {
    TestApp t;
    std::vector<BoxShadow> shadows;
    WindowId w{};

    void open() {
        w = t.open_window({200, 200}, [this](Window&, App&) {
            // The box itself has no background: whatever shows inside it is shadow that leaked.
            return div().size_full().bg(rgb(0xffffff)).child(
                div().absolute().left(50).top(50).size(100).rounded(8).shadow(shadows));
        });
    }
    int green(int x, int y) {
        auto& win = t.window(w);
        return win.frame_pixels()[size_t(y) * win.frame_stride() + size_t(x) * 4 + 1];
    }
};

TEST_F(ShadowTest, ABlurredShadowFadesSmoothlyOutsideTheBoxOnly) {
    shadows = {BoxShadow{hsla(0, 0, 0, 1), {0, 0}, 20, 0}};
    open();
    std::set<int> shades;
    int previous = -1;
    for (int x = 10; x < 50; ++x) {
        int g = green(x, 100);
        EXPECT_LE(g, previous < 0 ? 255 : previous) << "darker towards the box at x " << x;
        previous = g;
        shades.insert(g);
    }
    EXPECT_GT(shades.size(), 15u) << "a smooth ramp, not a few stacked layers";
    EXPECT_EQ(green(12, 100), 255) << "the blur ends about one and a half radii out";
    EXPECT_LT(green(49, 100), 160);
    EXPECT_GT(green(49, 100), 60) << "half strength at the edge";
    EXPECT_EQ(green(100, 100), 255) << "nothing is drawn under the box";
    EXPECT_GT(green(50, 50), green(49, 100)) << "the rounded corner fades sooner";
}

TEST_F(ShadowTest, ASharpShadowIsOffsetAndSpread) {
    shadows = {BoxShadow{hsla(0, 0, 0, 1), {10, 10}, 0, 5}};
    open();
    EXPECT_EQ(green(160, 160), 0) << "offset 10 and spread 5 reach 15 px beyond the box";
    EXPECT_EQ(green(167, 100), 255);
    EXPECT_EQ(green(45, 100), 255) << "the offset moved the left side under the box";
    EXPECT_EQ(green(140, 140), 255);
}


// A translucent element is painted through a group clipped to what its
// subtree reaches: its own box, and children placed outside it.
TEST(OpacityGroupTest, PaintsTheWholeSubtreeAtTheGivenOpacity) {
    TestApp t;
    const WindowId w = t.open_window({200, 200}, [](Window&, App&) {
        return div().size_full().bg(rgb(0xffffff)).child(
            div().absolute().left(20).top(20).size(40).bg(rgb(0x000000)).opacity(0.5f).child(
                div().absolute().left(100).top(100).size(20).bg(rgb(0x000000))));
    });
    auto green = [&](int x, int y) {
        auto& win = t.window(w);
        return int(win.frame_pixels()[size_t(y) * win.frame_stride() + size_t(x) * 4 + 1]);
    };
    EXPECT_NEAR(green(40, 40), 128, 2) << "the box itself, half covered";
    EXPECT_NEAR(green(130, 130), 128, 2) << "a child far outside the box still shows";
    EXPECT_EQ(green(90, 90), 255) << "nothing between them";
    EXPECT_EQ(green(10, 10), 255);
}

}  // namespace
}  // namespace kelv

namespace kelv {
namespace {

// Text set in a box wider than itself lands where its alignment puts it.
TEST(TextPaintTest, AlignedTextKeepsItsPlaceInItsBox) {
    struct Case {
        TextAlign align;
        bool truncated;  // one line cut with an ellipsis rather than wrapped
    };
    for (const Case& c : {Case{TextAlign::left, false}, Case{TextAlign::center, false}, Case{TextAlign::right, false},
                          Case{TextAlign::center, true}, Case{TextAlign::right, true}}) {
        SCOPED_TRACE(::testing::Message() << int(c.align) << (c.truncated ? " truncated" : " wrapped"));
        TestApp t;
        WindowId w = t.open_window({300, 40}, [&](Window&, App&) {
            auto label = div().flex_col().w(300).h(40).text_size(16).text_color(rgb(0x000000)).text_align(c.align).child(text("Hello"));
            if (c.truncated) label = std::move(label).truncate();
            return div().size_full().bg(rgb(0xffffff)).child(std::move(label));
        });
        auto& win = t.window(w);
        int left = 300, right = -1;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 300; ++x) {
                if (win.frame_pixels()[size_t(y) * win.frame_stride() + size_t(x) * 4 + 1] < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(right, left) << "the text is drawn";
        switch (c.align) {
            case TextAlign::left: EXPECT_LT(left, 6); break;
            case TextAlign::center: EXPECT_NEAR((left + right) / 2.0, 150, 4); break;
            case TextAlign::right: EXPECT_GT(right, 292); break;
        }
    }
}

}  // namespace
}  // namespace kelv

namespace kelv {
namespace {

// A dashed border alternates drawn and empty runs along each side, and a solid
// one of the same box is drawn all the way; neither paints inside.
TEST(BorderPaintTest, ADashedBorderBreaksIntoDashesAlongEverySide) {
    for (const bool dashed : {true, false}) {
        SCOPED_TRACE(dashed ? "dashed" : "solid");
        TestApp t;
        const WindowId w = t.open_window({200, 100}, [&](Window&, App&) {
            auto box = div().absolute().left(20).top(20).w(160).h(60).border(2).border_color(rgb(0x000000)).rounded(8);
            if (dashed) box = std::move(box).border_dashed();
            return div().size_full().bg(rgb(0xffffff)).child(std::move(box));
        });
        auto green = [&](int x, int y) {
            auto& win = t.window(w);
            return int(win.frame_pixels()[size_t(y) * win.frame_stride() + size_t(x) * 4 + 1]);
        };
        // Runs of drawn and empty pixels along the top side and the left side, past the corners.
        const auto runs = [&](auto pixel, int from, int to) {
            int changes = 0;
            bool drawn = pixel(from) < 128;
            int drawn_count = drawn ? 1 : 0;
            for (int i = from + 1; i < to; ++i) {
                const bool now = pixel(i) < 128;
                changes += now != drawn ? 1 : 0;
                drawn_count += now ? 1 : 0;
                drawn = now;
            }
            return std::pair{changes, drawn_count};
        };
        const auto [top_changes, top_drawn] = runs([&](int x) { return green(x, 21); }, 32, 168);
        const auto [left_changes, left_drawn] = runs([&](int y) { return green(21, y); }, 30, 70);
        if (dashed) {
            EXPECT_GT(top_changes, 10) << "dashes, not a line";
            EXPECT_GT(left_changes, 3);
            EXPECT_GT(top_drawn, 136 / 3) << "about half of the side is drawn";
            EXPECT_LT(top_drawn, 136 * 2 / 3);
        } else {
            EXPECT_EQ(top_changes, 0);
            EXPECT_EQ(left_changes, 0);
            EXPECT_EQ(top_drawn, 136);
        }
        EXPECT_EQ(green(100, 50), 255) << "nothing inside";
        EXPECT_EQ(green(100, 18), 255) << "nothing outside";
    }
}

}  // namespace
}  // namespace kelv
