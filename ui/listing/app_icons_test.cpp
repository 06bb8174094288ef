// Application icons drawn into pixels: drawings and pictures at the size
// asked, with straight alpha, and nothing for a damaged file.
#include "ui/listing/app_icons.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "test_support/xvfb.h"

namespace vorna::ui {
namespace {

const std::uint8_t* pixel(const kelv::ImageData& image, std::uint32_t x, std::uint32_t y) {
    return image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
}

TEST(AppIconPixels, ADrawingFillsTheSizeAskedWithStraightAlpha) {
    // A solid red left half and a half-transparent red right half.
    const platform::IconImage svg{
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
        R"(<rect x="0" y="0" width="8" height="16" fill="#ff0000"/>)"
        R"(<rect x="8" y="0" width="8" height="16" fill="#ff0000" fill-opacity="0.5"/></svg>)",
        true};
    const auto image = app_icon_pixels(svg, 64);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(image->height, 64u);
    ASSERT_EQ(image->format, kelv::PixelFormat::bgra);
    const std::uint8_t* solid = pixel(*image, 10, 32);
    EXPECT_EQ(solid[2], 255); // red, in blue-green-red-alpha order
    EXPECT_EQ(solid[0], 0);
    EXPECT_EQ(solid[3], 255);
    const std::uint8_t* faint = pixel(*image, 50, 32);
    EXPECT_NEAR(faint[3], 128, 1);
    EXPECT_GE(faint[2], 253) << "the colour is not darkened by its alpha";

    EXPECT_EQ(app_icon_pixels(svg, 100'000)->width, 512u) << "held to an icon's size";
    EXPECT_EQ(app_icon_pixels({"<svg", true}, 64), nullptr);
    EXPECT_EQ(app_icon_pixels({"\x89PNG\r\n\x1a\n broken", false}, 64), nullptr);
}

TEST(AppIconPixels, OnlyDesktopFilesAskForOne) {
    core::Entry launcher = core::Entry::make("/x/Editor.Desktop", true);
    EXPECT_TRUE(has_app_icon(launcher));
    EXPECT_FALSE(has_app_icon(core::Entry::make("/x/notes.txt", true)));
    EXPECT_FALSE(has_app_icon(core::Entry::make("/x/apps.desktop", false))) << "a folder";
}

// Desktop files of a temporary folder with a hicolor theme of their own: the
// process's icon store finds each icon through the theme, once, and keeps
// an icon it could not find as none.
TEST(AppIconWorkers, DesktopFilesGetTheirThemesIconAndAMissingOneStaysMissing) {
    vorna::testing::TempFolder temp;
    vorna::testing::ScopedEnv env;
    env.set("HOME", (temp / "home").string()).set("XDG_DATA_HOME", std::nullopt).set("XDG_DATA_DIRS", (temp / "system").string());
    vorna::testing::GrabbedImage green{.width = 48, .height = 48, .bgrx = {}};
    for (int i = 0; i < 48 * 48; ++i) green.bgrx.insert(green.bgrx.end(), {0x20, 0xC0, 0x30, 0});
    const auto theme = temp.make_folder("system/icons/hicolor/48x48/apps");
    ASSERT_TRUE(vorna::testing::write_png(theme / "fixture-viewer.png", green));
    const auto launcher = core::Entry::make(
        temp.write_file("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=fixture-viewer\n").string(), true);
    auto missing = core::Entry::make(
        temp.write_file("ghost.desktop", "[Desktop Entry]\nType=Application\nName=Ghost\nIcon=fixture-ghost\n").string(), true);
    missing.modified = 10.0;

    EXPECT_EQ(request_app_icon(launcher, 20), nullptr) << "asked for, not waited for";
    EXPECT_EQ(request_app_icon(missing, 20), nullptr);
    app_icon_workers().wait_idle();
    const auto icon = request_app_icon(launcher, 20);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 48u);
    ASSERT_GE(icon->pixels.size(), 4u);
    EXPECT_EQ(icon->format, kelv::PixelFormat::rgba);
    EXPECT_EQ(icon->pixels[1], 0xC0) << "the theme's own picture";

    // Installed after the first look: the entry stays without an icon until it changes.
    ASSERT_TRUE(vorna::testing::write_png(theme / "fixture-ghost.png", green));
    EXPECT_EQ(request_app_icon(missing, 20), nullptr);
    app_icon_workers().wait_idle();
    EXPECT_EQ(request_app_icon(missing, 20), nullptr) << "a failure is not tried again";
    EXPECT_FALSE(app_icon_workers().is_pending({missing.path, 64, 10'000}));
    missing.modified = 11.0;
    (void)request_app_icon(missing, 20);
    app_icon_workers().wait_idle();
    EXPECT_NE(request_app_icon(missing, 20), nullptr);
}

} // namespace
} // namespace vorna::ui
