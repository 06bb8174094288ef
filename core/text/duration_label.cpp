#include "core/text/duration_label.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace vorna::core {

std::uint64_t saturated_whole_seconds(double seconds) {
    // Not a number counts as nothing; so does anything below zero.
    if (std::isnan(seconds) || seconds <= 0) return 0;
    // 2^64 as a double; every double below it converts exactly after
    // truncation, and everything from it on (infinity too) saturates.
    constexpr double limit = 18446744073709551616.0;
    if (seconds >= limit) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(seconds);
}

std::string whole_seconds_label(std::uint64_t s) {
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string duration_label(double seconds) {
    // An endless duration is no length to show.
    if (std::isinf(seconds)) return whole_seconds_label(0);
    return whole_seconds_label(saturated_whole_seconds(seconds));
}

} // namespace vorna::core
