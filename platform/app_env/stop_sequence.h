// Ending from outside: the stop signals (SIGTERM, SIGINT, SIGHUP) and the end
// of the launcher's lifeline pipe ask the application to quit and arm a
// deadline that ends the process hard when the quit does not finish in time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/unique_fd.h"

namespace vorna::platform {

// The six fields of VORNA_LAUNCHER_LIFELINE: the launcher's process id, the
// inherited descriptor, and the pipe's device, inode and status-change time.
struct LifelineFields {
    std::uint32_t launcher = 0;
    int fd = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t change_seconds = 0;
    std::int64_t change_nanoseconds = 0;
    bool operator==(const LifelineFields&) const = default;
};

// None unless the text, trimmed, is exactly six decimal fields separated by
// ":" (a leading "+" allowed), each in its type's range, with a process id
// other than 0.
std::optional<LifelineFields> parse_launcher_lifeline(std::string_view text);

struct LauncherLifeline {
    pid_t launcher = 0;
    base::UniqueFd fd;
};

// First thing in the program: unblocks the stop signals for the main thread,
// then takes the lifeline when VORNA_LAUNCHER_LIFELINE describes that very
// pipe (device, inode and change time match); the descriptor is then made
// close-on-exec.
std::optional<LauncherLifeline> read_launcher_lifeline();

// Set by the application's stop handling once it has taken over a stop; a
// deadline armed with it does not end the process when it is set by then.
std::atomic<bool>& stop_done_flag();

// Installs the stop-signal handler for SIGTERM, SIGINT and SIGHUP (leaving
// ignored ones ignored) and starts "vorna-stop-signals": on the first signal
// it arms a deadline (status 128 + signal) and calls quit with the signal; a
// second signal ends the process at once.
void start_stop_signals(std::chrono::nanoseconds deadline, std::function<void(int signal)> quit);

// The handler start_stop_signals installs; async-signal-safe.
void stop_signal_handler(int signal);

// Starts "vorna-stop-deadline": after the deadline the process ends with
// _exit(status), unless a flag was given and is set by then.
void spawn_stop_deadline_thread(std::chrono::nanoseconds deadline, int status,
                                const std::atomic<bool>* done = nullptr);

// Starts "vorna-stop-launcher": reads the lifeline until the launcher's end
// closes it, then arms a deadline (status 1, with the stop-done flag) and
// calls quit.
void start_lifeline_watcher(LauncherLifeline lifeline, std::chrono::nanoseconds deadline, std::function<void()> quit);

} // namespace vorna::platform
