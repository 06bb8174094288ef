// Running a media tool as a child: its standard output captured under a byte
// limit and a time limit, standard input and error on the null device, and
// the failures that mean the tool itself cannot run counted for the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/mounts/child_process.h"

namespace vorna::platform {

// How a bounded run went: whether the program started, its exit code when it
// ended by itself in time, and its output when that was within the limit.
struct BoundedRun {
    bool started = false;
    std::optional<int> exit_code;
    std::optional<std::string> output; // only with exit code 0
};
BoundedRun run_tool_bounded(ChildStart command, std::uint64_t max_bytes, std::chrono::seconds time_out);

// The output of a run that ended by itself with status 0 within the time and
// printed at most max_bytes; none otherwise, the child killed and reaped.
// A failed start and an exit status of 126 or 127 count as launch failures.
std::optional<std::string> run_tool_capture(ChildStart command, std::uint64_t max_bytes,
                                            std::chrono::seconds time_out);

// How often a media tool could not be run in this process.
std::uint64_t tool_launch_failures();
void count_tool_launch_failure();

} // namespace vorna::platform
