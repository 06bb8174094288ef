#include "core/settings/launcher_usage.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(LauncherUsage, MacUseConversionShiftsTheEpoch) {
    EXPECT_EQ(use_from_mac_use(MacUse{.count = 2, .last = 0.0}).last, 978307200.0);
    EXPECT_EQ(use_from_mac_use(MacUse{.count = 2, .last = 1.5}).last, 978307201.5);
    Use never = use_from_mac_use(MacUse{.count = 3, .last = std::nullopt, .queries = {{"q", 4}}});
    EXPECT_EQ(never.last, -62135769600.0);
    EXPECT_EQ(never.count, 3u);
    EXPECT_EQ(never.queries, (QueryCounts{{"q", 4}}));
}

} // namespace
} // namespace vorna::core
