#include "ui/shell/frame_image.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

TEST(RgbaFrameToImage, TooFewBytesOrAnOverflowingSizeGiveTheTransparentPixelAndEveryImageIsNew) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        std::uint32_t shown_width, shown_height;
        std::size_t kept;
    };
    constexpr std::uint32_t huge = std::numeric_limits<std::uint32_t>::max();
    const Case cases[] = {
        {2, 2, 15, 1, 1, 4},  {2, 2, 16, 2, 2, 16}, {2, 2, 20, 2, 2, 16},
        {huge, huge, 16, 1, 1, 4}, {0, 3, 0, 0, 3, 0}, {2, 2, 0, 1, 1, 4},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes(c.bytes, 0x7f);
        const auto image = rgba_frame_to_image(c.width, c.height, bytes);
        EXPECT_EQ(image->width, c.shown_width) << c.width << "x" << c.height << " " << c.bytes;
        EXPECT_EQ(image->height, c.shown_height);
        EXPECT_EQ(image->pixels.size(), c.kept);
        EXPECT_EQ(image->format, kelv::PixelFormat::rgba);
        if (c.shown_width == 1 && c.width != 1) {
            EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(4, 0));
        }
    }
    const std::vector<std::uint8_t> frame(16, 1);
    const auto first = rgba_frame_to_image(2, 2, frame);
    const auto second = rgba_frame_to_image(2, 2, frame);
    EXPECT_NE(first->id, 0u);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->pixels, second->pixels);
}

} // namespace
} // namespace vorna::ui
