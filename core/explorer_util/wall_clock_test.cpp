#include "core/explorer_util/wall_clock.h"

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(WallClock, ReadsTheSystemClockWithFractions) {
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double now = now_unix_secs();
    // Same clock; the allowance only covers a pause between the two reads.
    EXPECT_GE(now, std::floor(before));
    EXPECT_LT(now, before + 3600);
}

} // namespace
} // namespace vorna::core
