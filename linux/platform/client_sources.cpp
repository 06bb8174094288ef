#include "linux/platform/client_sources.h"

namespace kelv::linux_platform {

Instant next_refresh_deadline(Instant deadline, std::chrono::nanoseconds interval, Instant now) {
    if (interval <= std::chrono::nanoseconds::zero()) {
        return now;
    }
    auto next = deadline + interval;
    if (next < now) {
        // Whole intervals that fit before now, then one more.
        const auto missed = (now - next) / interval;
        next += interval * missed;
        if (next < now) {
            next += interval;
        }
    }
    return next;
}

std::chrono::nanoseconds key_repeat_interval(std::uint32_t rate) {
    if (rate < 2) {
        return std::chrono::seconds(1);
    }
    return std::chrono::nanoseconds(1'000'000'000 / rate);
}

} // namespace kelv::linux_platform
