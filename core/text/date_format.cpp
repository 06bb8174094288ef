#include "core/text/date_format.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string_view>

namespace vorna::core {

namespace {

constexpr std::string_view full_months[4][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
     "noviembre", "diciembre"},
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre", "novembre",
     "décembre"},
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
     "Dezember"},
};

constexpr std::string_view short_months[4][12] = {
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"},
    {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."},
    {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."},
};

// Row of the month tables for the languages that name months.
int month_row(UiLanguage language) {
    switch (language) {
    case UiLanguage::English: return 0;
    case UiLanguage::Spanish: return 1;
    case UiLanguage::French: return 2;
    case UiLanguage::German: return 3;
    default: return -1;
    }
}

struct LocalTime {
    std::int64_t year;
    unsigned month;  // 1 to 12
    unsigned day;    // 1 to 31
    unsigned hour;   // 0 to 23
    unsigned minute; // 0 to 59

    unsigned hour12() const { return hour % 12 == 0 ? 12 : hour % 12; }
    bool morning() const { return hour < 12; }
};

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Proleptic Gregorian calendar by integer arithmetic: 400-year eras of
// 146,097 days, counted from 0000-03-01 so the leap day ends each year.
LocalTime local_time(std::int64_t seconds, std::int64_t utc_offset) {
    const std::int64_t shifted = saturating_add(seconds, utc_offset);
    std::int64_t days = shifted / 86400;
    std::int64_t second_of_day = shifted % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {.year = year,
            .month = month,
            .day = day,
            .hour = static_cast<unsigned>(second_of_day / 3600),
            .minute = static_cast<unsigned>(second_of_day % 3600 / 60)};
}

} // namespace

std::string format_date_long(UiLanguage language, std::int64_t seconds, std::int64_t utc_offset) {
    const LocalTime t = local_time(seconds, utc_offset);
    const int row = month_row(language);
    switch (language) {
    case UiLanguage::Korean:
        return fmt::format("{}년 {}월 {}일 {} {}:{:02}", t.year, t.month, t.day, t.morning() ? "오전" : "오후",
                           t.hour12(), t.minute);
    case UiLanguage::English:
        return fmt::format("{} {}, {} at {}:{:02} {}", full_months[row][t.month - 1], t.day, t.year, t.hour12(),
                           t.minute, t.morning() ? "AM" : "PM");
    case UiLanguage::Japanese:
        return fmt::format("{}年{}月{}日 {}:{:02}", t.year, t.month, t.day, t.hour, t.minute);
    case UiLanguage::Spanish:
        return fmt::format("{} de {} de {}, {}:{:02}", t.day, full_months[row][t.month - 1], t.year, t.hour,
                           t.minute);
    case UiLanguage::French:
        return fmt::format("{} {} {} à {:02}:{:02}", t.day, full_months[row][t.month - 1], t.year, t.hour, t.minute);
    case UiLanguage::German:
        return fmt::format("{}. {} {} um {:02}:{:02}", t.day, full_months[row][t.month - 1], t.year, t.hour,
                           t.minute);
    }
    return {};
}

std::string format_date_compact(UiLanguage language, std::int64_t seconds, std::int64_t reference_year,
                                std::int64_t utc_offset) {
    const LocalTime t = local_time(seconds, utc_offset);
    const bool same_year = t.year == reference_year;
    const int row = month_row(language);
    const std::string_view month = row >= 0 ? short_months[row][t.month - 1] : std::string_view();
    switch (language) {
    case UiLanguage::Korean:
        return same_year ? fmt::format("{}. {}. {} {}:{:02}", t.month, t.day, t.morning() ? "오전" : "오후",
                                       t.hour12(), t.minute)
                         : fmt::format("{}. {}. {}.", t.year, t.month, t.day);
    case UiLanguage::English:
        return same_year ? fmt::format("{} {}, {}:{:02} {}", month, t.day, t.hour12(), t.minute,
                                       t.morning() ? "AM" : "PM")
                         : fmt::format("{} {}, {}", month, t.day, t.year);
    case UiLanguage::Japanese:
        return same_year ? fmt::format("{}月{}日 {}:{:02}", t.month, t.day, t.hour, t.minute)
                         : fmt::format("{}年{}月{}日", t.year, t.month, t.day);
    // French and German write the hour of a 24-hour time with two digits too ("04:47").
    case UiLanguage::Spanish:
        return same_year ? fmt::format("{} {}, {}:{:02}", t.day, month, t.hour, t.minute)
                         : fmt::format("{} {} {}", t.day, month, t.year);
    case UiLanguage::French:
        return same_year ? fmt::format("{} {}, {:02}:{:02}", t.day, month, t.hour, t.minute)
                         : fmt::format("{} {} {}", t.day, month, t.year);
    case UiLanguage::German:
        return same_year ? fmt::format("{}. {}, {:02}:{:02}", t.day, month, t.hour, t.minute)
                         : fmt::format("{}. {} {}", t.day, month, t.year);
    }
    return {};
}

std::string month_label(UiLanguage language, std::int64_t month) {
    const int row = month_row(language);
    if (row < 0) {
        return fmt::format("{}", month);
    }
    if (month < 1 || month > 12) {
        return {};
    }
    return std::string(full_months[row][month - 1]);
}

std::int64_t whole_seconds(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    // 2^63 is exactly representable; everything from it upward is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (seconds < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(seconds);
}

std::int64_t local_utc_offset(std::int64_t seconds) {
    const auto instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

std::int64_t local_year(std::int64_t seconds) {
    const auto instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) {
        return local_time(seconds, 0).year;
    }
    return static_cast<std::int64_t>(local.tm_year) + 1900;
}

} // namespace vorna::core
