// Dates and times as the views show them, per UI language. Times are whole
// seconds since the Unix epoch; the caller passes the local offset from UTC.
#pragma once

#include "core/text/ui_language.h"

#include <cstdint>
#include <string>

namespace vorna::core {

// A full date and time: "2024년 3월 5일 오후 3:07", "March 5, 2024 at 3:07 PM".
std::string format_date_long(UiLanguage language, std::int64_t seconds, std::int64_t utc_offset);

// A short date; when the local date falls in `reference_year` the time of day
// replaces the year: "Mar 5, 3:07 PM" against "Mar 5, 2023".
std::string format_date_compact(UiLanguage language, std::int64_t seconds, std::int64_t reference_year,
                                std::int64_t utc_offset);

// The full month name (English, Spanish, French, German; empty outside 1 to
// 12) or the month number (Korean, Japanese).
std::string month_label(UiLanguage language, std::int64_t month);

// A file time in fractional seconds as whole seconds: truncated toward zero,
// NaN gives 0, values beyond the 64-bit range are clamped to it.
std::int64_t whole_seconds(double seconds);

// The local offset from UTC, in seconds, that applies at the instant
// `seconds` (so summer and winter times each get their own offset).
std::int64_t local_utc_offset(std::int64_t seconds);

// The local calendar year at the instant `seconds`.
std::int64_t local_year(std::int64_t seconds);

} // namespace vorna::core
