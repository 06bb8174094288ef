// Reading the read end of a pipe to its end, giving up when the writer goes
// quiet: clipboard and drop data come from other programs, which may never
// close their end.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace kelv::linux_platform {

inline constexpr std::chrono::milliseconds pipe_read_timeout{4000};

// The bytes up to end of file. The time-out bounds each wait for data, not
// the whole read. The descriptor is closed on every path.
std::expected<std::vector<std::uint8_t>, std::string>
read_pipe_with_timeout(vorna::base::UniqueFd fd, std::chrono::milliseconds timeout = pipe_read_timeout);

// A duration written the short way: "4s", "1.5s", "250ms", "20µs", "7ns".
std::string duration_text(std::chrono::nanoseconds duration);

} // namespace kelv::linux_platform
