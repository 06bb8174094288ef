#include "core/archive/member_time.h"

namespace vorna::core {

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar, years counted
// from March so the leap day ends the year.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of days_from_civil.
CivilDate civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

} // namespace

DosDateTime dos_time_from_unix(std::optional<std::int64_t> seconds) {
    constexpr DosDateTime earliest{.date = (1 << 5) | 1, .time = 0};
    if (!seconds || *seconds < 0) return earliest;
    const CivilDate date = civil_from_days(*seconds / 86400);
    if (date.year < 1980 || date.year > 2107) return earliest;
    const std::int64_t of_day = *seconds % 86400;
    return {.date = static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day),
            .time = static_cast<std::uint16_t>(((of_day / 3600) << 11) | (((of_day / 60) % 60) << 5) | ((of_day % 60) / 2))};
}

std::optional<std::int64_t> unix_time_from_civil(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const std::int64_t seconds =
        days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + static_cast<std::int64_t>(second);
    if (seconds < 0) return std::nullopt;
    return seconds;
}

std::optional<std::int64_t> zip_member_time(std::optional<DosDateTime> recorded) {
    if (!recorded) return std::nullopt;
    const unsigned date = recorded->date;
    const unsigned time = recorded->time;
    const auto month = static_cast<std::uint8_t>((date >> 5) & 0x0F);
    const auto day = static_cast<std::uint8_t>(date & 0x1F);
    const auto hour = static_cast<std::uint8_t>(time >> 11);
    const auto minute = static_cast<std::uint8_t>((time >> 5) & 0x3F);
    const auto second = static_cast<std::uint8_t>((time & 0x1F) * 2);
    if (month < 1 || month > 12 || second > 60 || minute > 59 || hour > 23 || day == 0) return std::nullopt;
    return unix_time_from_civil(static_cast<std::int32_t>(1980 + (date >> 9)), month, day, hour, minute, second);
}

} // namespace vorna::core
