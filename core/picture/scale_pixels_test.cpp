#include "core/picture/scale_pixels.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

// A line of 1000 pixels whose red rises by one every 100, scaled to 10: each
// target pixel is the mean of its hundred. The same along either axis, since
// the pass order depends on the shape.
TEST(ScalePixels, AveragesTheAreaAlongEitherAxis) {
    std::vector<std::uint8_t> line;
    for (int i = 0; i < 1000; ++i) line.insert(line.end(), {std::uint8_t(i / 100 * 20), 7, 9, 255});
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall);
        const auto scaled = tall ? scale_pixels(line, 1, 1000, 1, 10) : scale_pixels(line, 1000, 1, 10, 1);
        ASSERT_EQ(scaled.size(), 40u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(scaled[i * 4], i * 20);
            EXPECT_EQ(scaled[i * 4 + 1], 7);
            EXPECT_EQ(scaled[i * 4 + 3], 255);
        }
    }
}

TEST(ScalePixels, TransparentColorDoesNotBleedAndHalfCoverageHalvesAlpha) {
    // 2 × 2: opaque red beside transparent green, twice; to 1 × 1 and to 3 × 3.
    const std::vector<std::uint8_t> square = {255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0};
    const auto one = scale_pixels(square, 2, 2, 1, 1);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{255, 0, 0, 128}));
    const auto grown = scale_pixels(square, 2, 2, 3, 3);
    ASSERT_EQ(grown.size(), 36u);
    EXPECT_EQ(std::vector<std::uint8_t>(grown.begin(), grown.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(grown[4 * 4 + 3], 128); // the middle pixel straddles both
    EXPECT_EQ(grown[2 * 4 + 3], 0);
}

} // namespace
} // namespace vorna::core
