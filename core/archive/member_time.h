// Modification times of archive members as seconds since the Unix epoch,
// from calendar fields or a DOS date and time. Refused fields give no time.
#pragma once

#include <cstdint>
#include <optional>

namespace vorna::core {

// A day past the end of its month runs on into the next; second 60 is the
// first second of the next minute; dates before 1970 give no time.
std::optional<std::int64_t> unix_time_from_civil(std::int32_t year, std::uint8_t month, std::uint8_t day,
                                                 std::uint8_t hour, std::uint8_t minute, std::uint8_t second);

struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

// A ZIP member's recorded DOS time, read as UTC.
std::optional<std::int64_t> zip_member_time(std::optional<DosDateTime> recorded);

// The DOS date and time (UTC, even seconds rounded down) a new ZIP member
// records; no time, one before 1970 or one outside 1980..2107 gives
// 1980-01-01 00:00:00.
DosDateTime dos_time_from_unix(std::optional<std::int64_t> seconds);

} // namespace vorna::core
