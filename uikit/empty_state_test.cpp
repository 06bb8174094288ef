#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"
#include "uikit/empty_state.h"
#include "uikit/icons.h"

namespace vorna::uikit {
namespace {

struct EmptyStateTest : ::testing::Test {
    kelv::TestApp t;
    kelv::WindowId open(std::string_view icon_name, std::string title, std::optional<std::string> message, bool dark) {
        install_icon_assets(t.app());
        auto p = Palette::for_mode(dark);
        std::string name(icon_name);
        return t.open_window({600, 400}, [=](kelv::Window&, kelv::App&) {
            return kelv::AnyElement(kelv::div().size_full().flex_col().bg(hsla(p.background)).child(empty_state(name, title, message, p)));
        });
    }
    Rgba pixel(kelv::WindowId w, float x, float y) {
        const auto& f = t.platform_window(w).last_frame();
        const uint8_t* p = &f[size_t(int(y) * t.platform_window(w).frame_width() + int(x)) * 4];
        return {p[2] / 255.f, p[1] / 255.f, p[0] / 255.f, 1};
    }
};

TEST_F(EmptyStateTest, WithoutAMessageThereIsNoMessageElementAndTheBlockIsCentred) {
    auto w = open("folder-open", "Empty folder", std::nullopt, false);
    EXPECT_FALSE(t.bounds_of(w, "empty:message"));
    auto root = *t.bounds_of(w, "empty");
    EXPECT_EQ(root.size, (kelv::Size{600, 400})) << "the block takes the free space";
    auto tile = t.window(w).element_by_id("empty")->children[0]->bounds;
    EXPECT_EQ(tile.size, (kelv::Size{60, 60}));
    EXPECT_FLOAT_EQ(tile.center().x, 300);
}

TEST_F(EmptyStateTest, ALongMessageWrapsAt340AndTheDarkTileHasItsColors) {
    std::string message;
    for (int i = 0; i < 12; ++i) message += "This folder cannot be opened right now. ";
    auto w = open("circle-x", "Cannot open this folder and its very long title is not limited in width at all",
                  message, true);
    auto msg = *t.bounds_of(w, "empty:message");
    EXPECT_LE(msg.size.width, 340);
    EXPECT_GT(msg.size.height, 40) << "several lines";
    EXPECT_FLOAT_EQ(msg.center().x, 300);
    auto title = t.window(w).element_by_id("empty")->children[1]->children[0]->bounds;
    EXPECT_GT(title.size.width, 340);

    auto tile = t.window(w).element_by_id("empty")->children[0]->bounds;
    auto inside = pixel(w, tile.left() + 4, tile.top() + 30);
    EXPECT_NEAR(inside.r, 0x26 / 255.f, 0.01f);
    EXPECT_NEAR(inside.g, 0x27 / 255.f, 0.01f);
    EXPECT_NEAR(inside.b, 0x2B / 255.f, 0.01f);
    // The white border at alpha 0.075 lightens the edge over the dark background.
    EXPECT_GT(pixel(w, tile.left() + 0.5f, tile.top() + 30).r, inside.r);
    // The icon, 24 px in the middle, is drawn in #A1A5AD.
    float brightest = 0;
    for (float dx = -12; dx < 12; ++dx)
        for (float dy = -12; dy < 12; ++dy) brightest = std::max(brightest, pixel(w, tile.center().x + dx, tile.center().y + dy).r);
    EXPECT_NEAR(brightest, 0xA1 / 255.f, 0.03f);
}

TEST_F(EmptyStateTest, AnUnknownIconLeavesTheTileEmpty) {
    auto w = open("no-such-icon", "Nothing", std::nullopt, false);
    auto tile = t.window(w).element_by_id("empty")->children[0]->bounds;
    auto centre = pixel(w, tile.center().x, tile.center().y);
    EXPECT_NEAR(centre.r, 0xF1 / 255.f, 0.01f);
}

}  // namespace
}  // namespace vorna::uikit
