// Durations as the media and task views show them: "1:15", "1:01:01".
#pragma once

#include <cstdint>
#include <string>

namespace vorna::core {

// Whole seconds (rounded toward zero) as minutes:seconds below an hour and
// hours:minutes:seconds from an hour on. Not a number, infinite (either
// sign) or negative gives "0:00"; a finite value beyond the 64-bit range
// counts as the largest 64-bit value.
std::string duration_label(double seconds);

// The same label for a count of whole seconds.
std::string whole_seconds_label(std::uint64_t seconds);
// Seconds rounded toward zero; not a number or negative counts as 0, and
// everything beyond the 64-bit range, infinity too, as the largest value.
std::uint64_t saturated_whole_seconds(double seconds);

} // namespace vorna::core
