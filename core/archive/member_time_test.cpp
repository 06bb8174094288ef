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

TEST(MemberTime, NewMembersGetDosTimesThatReadBack) {
    // Even seconds, leap days and the last representable year read back exactly.
    for (std::int64_t seconds : {std::int64_t{315532800}, std::int64_t{951825600}, std::int64_t{1710505840},
                                 *unix_time_from_civil(2107, 12, 31, 23, 59, 58)})
        EXPECT_EQ(zip_member_time(dos_time_from_unix(seconds)), seconds) << seconds;
    EXPECT_EQ(zip_member_time(dos_time_from_unix(1710505841)), 1710505840); // odd seconds round down

    const DosDateTime earliest{.date = 0x21, .time = 0};
    for (std::optional<std::int64_t> outside : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{-1},
                                                std::optional<std::int64_t>{157766400},   // 1975
                                                unix_time_from_civil(2108, 1, 1, 0, 0, 0)}) {
        const DosDateTime got = dos_time_from_unix(outside);
        EXPECT_EQ(std::pair(got.date, got.time), std::pair(earliest.date, earliest.time));
    }
}

} // namespace
} // namespace vorna::core
