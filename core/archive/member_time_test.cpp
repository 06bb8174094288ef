#include "core/archive/member_time.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(MemberTime, CivilFields) {
    EXPECT_EQ(unix_time_from_civil(1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(unix_time_from_civil(1969, 12, 31, 23, 59, 59), std::nullopt);
    EXPECT_EQ(unix_time_from_civil(2023, 4, 31, 0, 0, 0), unix_time_from_civil(2023, 5, 1, 0, 0, 0));
    EXPECT_EQ(unix_time_from_civil(2023, 2, 31, 0, 0, 0), unix_time_from_civil(2023, 3, 3, 0, 0, 0));
    EXPECT_EQ(unix_time_from_civil(2000, 2, 29, 12, 0, 0), 951825600);
    EXPECT_EQ(unix_time_from_civil(1970, 1, 1, 0, 0, 60), 60);
    const std::uint8_t refused[][5] = {{13, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 32, 0, 0, 0},
                                       {1, 1, 24, 0, 0}, {1, 1, 0, 60, 0}, {1, 1, 0, 0, 61}};
    for (const auto& f : refused) EXPECT_EQ(unix_time_from_civil(2000, f[0], f[1], f[2], f[3], f[4]), std::nullopt);
}

TEST(MemberTime, DosDateAndTime) {
    EXPECT_EQ(zip_member_time(DosDateTime{.date = 0x586F, .time = 0x63D4}), 1710505840);
    EXPECT_EQ(zip_member_time(DosDateTime{.date = 0x586F, .time = 0x63DF}), std::nullopt); // 62 seconds
    EXPECT_TRUE(zip_member_time(DosDateTime{.date = 0x586F, .time = 0x63DE}));            // 60 seconds
    EXPECT_EQ(zip_member_time(DosDateTime{.date = 0, .time = 0}), std::nullopt);
    EXPECT_EQ(zip_member_time(std::nullopt), std::nullopt);
}

} // namespace
} // namespace vorna::core
