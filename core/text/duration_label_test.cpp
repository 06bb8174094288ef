#include "core/text/duration_label.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(DurationLabel, MinutesBelowAnHourHoursAbove) {
    struct Case {
        double seconds;
        const char* label;
    };
    const Case cases[] = {
        {0, "0:00"},
        {59.99, "0:59"},
        {75.9, "1:15"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {360000, "100:00:00"},
        {-5, "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
        {std::nan(""), "0:00"},
        {-std::nan(""), "0:00"},
        // Beyond the 64-bit range: the largest 64-bit count of seconds.
        {1e30, "5124095576030431:00:15"},
        // An endless duration is none to show.
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(duration_label(c.seconds), c.label) << c.seconds;
    // Counted seconds (a match's place in a recording) saturate, infinity too.
    EXPECT_EQ(whole_seconds_label(saturated_whole_seconds(std::numeric_limits<double>::infinity())),
              "5124095576030431:00:15");
    EXPECT_EQ(whole_seconds_label(saturated_whole_seconds(-std::numeric_limits<double>::infinity())), "0:00");
}

} // namespace
} // namespace vorna::core
