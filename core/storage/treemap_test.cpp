#include "core/storage/treemap.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Rects = std::vector<TreemapRect>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TreemapRect rect(double x, double y, double w, double h) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

void expect_near(const Rects& got, const Rects& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(got[k].x, want[k].x, 1e-5);
        EXPECT_NEAR(got[k].y, want[k].y, 1e-5);
        EXPECT_NEAR(got[k].width, want[k].width, 1e-5);
        EXPECT_NEAR(got[k].height, want[k].height, 1e-5);
    }
}

TEST(TreemapLayout, LaysRowsOutAsColumnsAndStripsByTheFreeRegionsLongerSide) {
    struct Case {
        const char* what;
        std::vector<double> sizes;
        TreemapRect target;
        Rects want;
    };
    const std::vector<Case> cases = {
        {"the classic squarified example",
         {6, 6, 4, 3, 2, 2, 1},
         rect(0, 0, 6, 4),
         {rect(0, 0, 3, 2), rect(0, 2, 3, 2), rect(3, 0, 12.0 / 7, 7.0 / 3), rect(3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3),
          rect(3, 7.0 / 3, 1.2, 5.0 / 3), rect(4.2, 7.0 / 3, 1.2, 5.0 / 3), rect(5.4, 7.0 / 3, 0.6, 5.0 / 3)}},
        {"an equal worst ratio extends the row",
         {1, 1, 1},
         rect(0, 0, 3, 2),
         {rect(0, 0, 2, 1), rect(0, 1, 2, 1), rect(2, 0, 1, 2)}},
        {"a single item fills the target", {5}, rect(10, 20, 30, 40), {rect(10, 20, 30, 40)}},
        {"empty items after the region is used up",
         {3, 1, 0, 0},
         rect(0, 0, 4, 1),
         {rect(0, 0, 3, 1), rect(3, 0, 1, 1), rect(0, 0, 0, 0), rect(0, 0, 0, 0)}},
        {"an empty item mid-list draws the rest into its row",
         {2, 0, 1, 1},
         rect(0, 0, 4, 2),
         {rect(0, 0, 2, 2), rect(2, 0, 2, 0), rect(2, 0, 2, 1), rect(2, 1, 2, 1)}},
        {"sizes that are not finite and positive take no area, and lead everything into one row",
         {-3, 2, nan, inf, 2},
         rect(0, 0, 4, 1),
         {rect(0, 0, 4, 0), rect(0, 0, 4, 0.5), rect(0, 0.5, 4, 0), rect(0, 0.5, 4, 0), rect(0, 0.5, 4, 0.5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_near(treemap_layout(c.sizes, c.target), c.want);
    }
}

TEST(TreemapLayout, DegenerateInputsGiveOneAllZeroRectanglePerItem) {
    const std::vector<double> sizes = {1, 2, 3};
    const Rects zeros(3, TreemapRect{});
    EXPECT_EQ(treemap_layout(sizes, rect(0, 0, 0, 10)), zeros);
    EXPECT_EQ(treemap_layout(sizes, rect(0, 0, 10, -1)), zeros);
    EXPECT_EQ(treemap_layout(sizes, TreemapRect{std::numeric_limits<float>::quiet_NaN(), 0, 10, 10}), zeros);
    EXPECT_EQ(treemap_layout(sizes, TreemapRect{0, 0, std::numeric_limits<float>::infinity(), 10}), zeros);
    const std::vector<double> nothing_positive = {0, -1, nan};
    EXPECT_EQ(treemap_layout(nothing_positive, rect(0, 0, 10, 10)), zeros);
    EXPECT_TRUE(treemap_layout({}, rect(0, 0, 10, 10)).empty());
}

TEST(TreemapLayout, RandomSizesTileTheTargetInProportionWithoutOverlaps) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> size(0.001, 1000.0);
    std::uniform_int_distribution<int> count(1, 150);
    const TreemapRect target = rect(3, 5, 800, 240);
    const double target_area = 800.0 * 240.0;
    for (int round = 0; round < 200; ++round) {
        std::vector<double> sizes(static_cast<std::size_t>(count(random)));
        for (double& s : sizes) s = size(random);
        // Skewed runs too: one item far larger than the rest.
        if (round % 3 == 0) sizes[0] *= 1e6;
        double total = 0;
        for (double s : sizes) total += s;

        const Rects rects = treemap_layout(sizes, target);
        ASSERT_EQ(rects.size(), sizes.size());
        double covered = 0;
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const TreemapRect& r = rects[k];
            const double area = static_cast<double>(r.width) * r.height;
            covered += area;
            // The layout is exact in 64 bits; what is left is the rounding
            // of width and height to 32-bit floats.
            const double share = sizes[k] / total;
            EXPECT_NEAR(area / target_area, share, share * 1e-6) << round << " " << k;
            EXPECT_GE(r.x, target.x - 1e-3);
            EXPECT_GE(r.y, target.y - 1e-3);
            EXPECT_LE(r.x + r.width, target.x + target.width + 1e-3);
            EXPECT_LE(r.y + r.height, target.y + target.height + 1e-3);
        }
        EXPECT_NEAR(covered, target_area, target_area * 1e-5);
        for (std::size_t a = 0; a < rects.size(); ++a) {
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                const double w = std::min(rects[a].x + rects[a].width, rects[b].x + rects[b].width) -
                                 std::max(rects[a].x, rects[b].x);
                const double h = std::min(rects[a].y + rects[a].height, rects[b].y + rects[b].height) -
                                 std::max(rects[a].y, rects[b].y);
                EXPECT_FALSE(w > 1e-3 && h > 1e-3) << round << ": " << a << " overlaps " << b;
            }
        }
    }
}

} // namespace
} // namespace vorna::core
