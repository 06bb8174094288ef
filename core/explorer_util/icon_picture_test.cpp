#include "core/explorer_util/icon_picture.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_pictures.h"

namespace vorna::core {
namespace {

// A PNG of one colour (r, g, b, a).
std::vector<std::uint8_t> solid_png(int width, int height, testing::Rgba rgba) {
    const std::string file = testing::png_file(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                               [&](auto, auto) { return rgba; });
    return {file.begin(), file.end()};
}

TEST(IconPicture, ScalesToFitAndSwapsToBgra) {
    struct Case {
        int width, height;
        std::uint32_t size;
        std::uint32_t expected_width, expected_height;
    };
    const Case cases[] = {
        {64, 32, 16, 16, 8}, // shrinks, keeping proportions
        {4, 2, 0, 4, 2},     // size 0 keeps the picture's size
        {8, 8, 32, 32, 32},  // small pictures grow to the size
        {3, 2, 4, 4, 3},     // 2 × 4/3 = 2.67 rounds to 3
        {200, 1, 10, 10, 1}, // a side never drops below one pixel
    };
    for (const Case& c : cases) {
        const auto picture = decode_icon_bgra(solid_png(c.width, c.height, {200, 100, 50, 255}), c.size);
        ASSERT_TRUE(picture) << picture.error();
        EXPECT_EQ(picture->width, c.expected_width) << c.width << "x" << c.height << " in " << c.size;
        EXPECT_EQ(picture->height, c.expected_height) << c.width << "x" << c.height << " in " << c.size;
        ASSERT_EQ(picture->bgra.size(), std::size_t{c.expected_width} * c.expected_height * 4);
        for (std::size_t at = 0; at < picture->bgra.size(); at += 4) {
            EXPECT_NEAR(picture->bgra[at], 50, 1);
            EXPECT_NEAR(picture->bgra[at + 1], 100, 1);
            EXPECT_NEAR(picture->bgra[at + 2], 200, 1);
            EXPECT_EQ(picture->bgra[at + 3], 255);
        }
    }
}

TEST(IconPicture, RefusesWhatIsNoPicture) {
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    const auto bad = decode_icon_bgra(text, 16);
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().empty());
    EXPECT_FALSE(decode_icon_bgra({}, 16));

    auto truncated = solid_png(8, 8, {1, 2, 3, 4});
    truncated.resize(truncated.size() / 2);
    EXPECT_FALSE(decode_icon_bgra(truncated, 16));
}

TEST(IconPicture, RefusesAnOversizedPictureFromItsHeader) {
    // 338 bytes declaring 23,170 × 23,170 pixels of 32 bits: 2.1 GB decoded.
    std::string tga = testing::tga_header(23170, 23170, 2, 32, 8);
    tga.resize(338, '\x7F');
    const auto refused = decode_icon_bgra({reinterpret_cast<const std::uint8_t*>(tga.data()), tga.size()}, 32);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the picture needs 2147395600 bytes when decoded, more than the limit of 536870912 bytes");
}

TEST(IconPicture, RefusesAHugeScale) {
    const auto huge = decode_icon_bgra(solid_png(1, 1, {0, 0, 0, 255}), 100000);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "scaled picture too large");
}

} // namespace
} // namespace vorna::core
