// Reading the read end of a pipe to its end, giving up when the writer takes
// too long or sends too much: clipboard and drop data come from other
// programs, which may never close their end or may never stop writing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace kelv::linux_platform {

inline constexpr std::chrono::milliseconds pipe_read_timeout{4000};
inline constexpr std::size_t pipe_read_cap = std::size_t{64} << 20;

// How far one read may go. Several reads may share one deadline (the
// clipboard tries type after type within one), so it is a point in time;
// `timeout` is the span it was set from, for the message.
struct PipeReadLimits {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds timeout = pipe_read_timeout;
    std::size_t cap = pipe_read_cap;

    static PipeReadLimits from_now(std::chrono::milliseconds timeout = pipe_read_timeout,
                                   std::size_t cap = pipe_read_cap) {
        return {std::chrono::steady_clock::now() + timeout, timeout, cap};
    }
};

// The bytes up to end of file; fails when the end has not come by the
// deadline, when more than the cap arrives, or on a read error. The
// descriptor is closed on every path.
std::expected<std::vector<std::uint8_t>, std::string>
read_pipe_with_timeout(vorna::base::UniqueFd fd, const PipeReadLimits& limits = PipeReadLimits::from_now());

// A duration written the short way: "4s", "1.5s", "250ms", "20µs", "7ns".
std::string duration_text(std::chrono::nanoseconds duration);

} // namespace kelv::linux_platform
