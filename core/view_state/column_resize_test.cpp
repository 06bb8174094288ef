#include "core/view_state/column_resize.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ColumnResize, StaysWithinTheColumnsBounds) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        ColumnKind column;
        double start, change, expected;
    };
    const Case cases[] = {
        {ColumnKind::name, 200, -150, 140},         {ColumnKind::version, 100, -90, 65},
        {ColumnKind::size, 100, 5000, 2400},        {ColumnKind::modified, 170, 30.5, 200.5},
        {ColumnKind::kind, 100, std::nan(""), 100}, {ColumnKind::tags, 100, infinity, 100},
        {ColumnKind::tags, 100, -infinity, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resize_column_width(c.column, c.start, c.change), c.expected)
            << static_cast<int>(c.column) << " " << c.start << " " << c.change;
    }
}

} // namespace
} // namespace vorna::core
