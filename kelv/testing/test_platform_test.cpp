#include "kelv/testing/test_platform.h"

#include <gtest/gtest.h>

namespace kelv {
namespace {

TEST(TestPlatformTest, OpensWindowsWithTheirBoundsAndAnswersDisplays) {
    TestPlatform platform;
    Platform& p = platform;
    auto window = p.open_window(WindowId{7}, WindowParams{.bounds = {{10, 20}, {800, 600}}, .title = "hello"});
    ASSERT_TRUE(window.has_value());
    auto& w = **window;
    EXPECT_EQ(w.bounds(), (Bounds{{10, 20}, {800, 600}}));
    EXPECT_EQ(w.content_size(), (Size{800, 600}));
    EXPECT_EQ(w.scale_factor(), 1.0f);
    EXPECT_EQ(w.title(), "hello");
    w.toggle_fullscreen();
    w.toggle_fullscreen();
    EXPECT_FALSE(w.is_fullscreen());
    EXPECT_EQ(p.active_window(), WindowId{7});
    EXPECT_EQ(p.primary_display()->default_bounds(), (Bounds{{192, 0}, {1536, 1080}}));
    window->reset();
    EXPECT_TRUE(platform.windows().empty());
}

TEST(TestPlatformTest, DefaultWindowBoundsAreCentredAndCapped) {
    EXPECT_EQ(default_window_bounds({{0, 0}, {1280, 720}}), (Bounds{{0, 0}, {1280, 720}}));
    EXPECT_EQ(default_window_bounds({{0, 0}, {3840, 2160}}), (Bounds{{1152, 532.5f}, {1536, 1095}}));
}

TEST(TestPlatformTest, MenusAndClipboardAreCopiedOut) {
    TestPlatform platform;
    platform.set_menus({Menu{"File", {MenuItem::separator()}}});
    auto copy = platform.menus();
    platform.set_menus({});
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].name, "File");
    platform.write_to_clipboard(ClipboardItem::text("x"));
    EXPECT_EQ(platform.read_from_clipboard()->text(), "x");
}

}  // namespace
}  // namespace kelv
