// Application icons drawn into pixels: drawings and pictures at the size
// asked, with straight alpha, and nothing for a damaged file.
#include "ui/listing/app_icons.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vorna::ui
