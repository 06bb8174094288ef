#include "core/text/date_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace vorna::core {
namespace {

using enum UiLanguage;

constexpr std::int64_t march_5_2024_1507 = 1709651220; // UTC
constexpr std::int64_t march_5_2023_1507 = 1678028820; // UTC

TEST(FormatDateLong, WritesEachLanguagesForm) {
    const struct {
        UiLanguage language;
        std::int64_t seconds;
        std::int64_t offset;
        std::string_view expected;
    } cases[] = {
        {Korean, march_5_2024_1507, 0, "2024년 3월 5일 오후 3:07"},
        {English, march_5_2024_1507, 0, "March 5, 2024 at 3:07 PM"},
        {Japanese, march_5_2024_1507, 0, "2024年3月5日 15:07"},
        {Spanish, march_5_2024_1507, 0, "5 de marzo de 2024, 15:07"},
        {French, march_5_2024_1507, 0, "5 mars 2024 à 15:07"},
        {German, march_5_2024_1507, 0, "5. März 2024 um 15:07"},
        // the offset is added before splitting: 15:07 UTC is 00:07 the next day in Seoul
        {Korean, march_5_2024_1507, 9 * 3600, "2024년 3월 6일 오전 12:07"},
        {English, march_5_2024_1507, -5 * 3600, "March 5, 2024 at 10:07 AM"},
        // one second before 1970 is still 23:59 on the last day of 1969
        {Japanese, -1, 0, "1969年12月31日 23:59"},
        {English, -1, 0, "December 31, 1969 at 11:59 PM"},
        // noon is afternoon, midnight morning, both shown as 12
        {Korean, 1704110400, 0, "2024년 1월 1일 오후 12:00"},
        {English, 1704110400, 0, "January 1, 2024 at 12:00 PM"},
        {Korean, 1704067200, 0, "2024년 1월 1일 오전 12:00"},
        {English, 1704067200, 0, "January 1, 2024 at 12:00 AM"},
        {German, 951782400, 0, "29. Februar 2000 um 00:00"}, // leap day of a 400-year
        {French, 4107542400, 0, "1 mars 2100 à 00:00"},      // 2100 has no leap day
        {Spanish, -62135596800, 0, "1 de enero de 1, 0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_date_long(c.language, c.seconds, c.offset), c.expected) << c.seconds;
    }
}

TEST(FormatDateCompact, ShowsTheTimeInTheReferenceYearAndTheYearOtherwise) {
    const struct {
        UiLanguage language;
        std::int64_t seconds;
        std::int64_t reference_year;
        std::string_view expected;
    } cases[] = {
        {Korean, march_5_2024_1507, 2024, "3. 5. 오후 3:07"},
        {Korean, march_5_2023_1507, 2024, "2023. 3. 5."},
        {English, march_5_2024_1507, 2024, "Mar 5, 3:07 PM"},
        {English, march_5_2023_1507, 2024, "Mar 5, 2023"},
        {Japanese, march_5_2024_1507, 2024, "3月5日 15:07"},
        {Japanese, march_5_2023_1507, 2024, "2023年3月5日"},
        {Spanish, march_5_2024_1507, 2024, "5 mar, 15:07"},
        {Spanish, march_5_2023_1507, 2024, "5 mar 2023"},
        {French, march_5_2024_1507, 2024, "5 mars, 15:07"},
        {French, march_5_2023_1507, 2024, "5 mars 2023"},
        {German, march_5_2024_1507, 2024, "5. März, 15:07"},
        {German, march_5_2023_1507, 2024, "5. März 2023"},
        {French, 1704931200, 2024, "11 janv., 00:00"},
        {German, 1727740800, 2023, "1. Okt. 2024"},
        // A morning hour keeps its leading zero in French and German, not in Spanish or Japanese.
        {German, 1798519620, 2026, "29. Dez., 04:47"},
        {French, 1798519620, 2026, "29 déc., 04:47"},
        {Spanish, 1798519620, 2026, "29 dic, 4:47"},
        {Japanese, 1798519620, 2026, "12月29日 4:47"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_date_compact(c.language, c.seconds, c.reference_year, 0), c.expected) << c.seconds;
    }
}

TEST(FormatDateCompact, ComparesTheYearOfTheShiftedTime) {
    // 2023-12-31 20:00 UTC is already 2024 in Seoul.
    constexpr std::int64_t new_years_eve = 1704052800;
    EXPECT_EQ(format_date_compact(English, new_years_eve, 2024, 9 * 3600), "Jan 1, 5:00 AM");
    EXPECT_EQ(format_date_compact(English, new_years_eve, 2024, 0), "Dec 31, 2023");
}

TEST(FormatDate, ExtremeTimesAndOffsetsDoNotOverflow) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_FALSE(format_date_long(English, max, 3600).empty());
    EXPECT_FALSE(format_date_long(Korean, min, -3600).empty());
    EXPECT_FALSE(format_date_compact(German, min, 2024, 0).empty());
}

TEST(MonthLabel, NamesOrNumbersTheMonth) {
    EXPECT_EQ(month_label(English, 3), "March");
    EXPECT_EQ(month_label(French, 2), "février");
    EXPECT_EQ(month_label(German, 3), "März");
    EXPECT_EQ(month_label(Spanish, 12), "diciembre");
    EXPECT_EQ(month_label(English, 13), "");
    EXPECT_EQ(month_label(English, 0), "");
    EXPECT_EQ(month_label(Korean, 3), "3");
    EXPECT_EQ(month_label(Korean, 13), "13");
    EXPECT_EQ(month_label(Japanese, 12), "12");
}

TEST(WholeSeconds, TruncatesTowardZeroAndClamps) {
    EXPECT_EQ(whole_seconds(12.9), 12);
    EXPECT_EQ(whole_seconds(-12.9), -12);
    EXPECT_EQ(whole_seconds(std::nan("")), 0);
    EXPECT_EQ(whole_seconds(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(whole_seconds(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(whole_seconds(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
}

// Sets TZ for one test and puts the old value back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(LocalUtcOffset, IsTheOffsetOfThatInstant) {
    const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(local_utc_offset(1704067200), 3600); // January
    EXPECT_EQ(local_utc_offset(1719792000), 7200); // July, summer time
    EXPECT_EQ(local_year(1704063600), 2024);       // 2023-12-31 23:00 UTC is 2024 locally
}

} // namespace
} // namespace vorna::core
