// A started program with its standard streams, and the bounded waits on it.
// Nothing waits without a deadline: a child that does not end in time is
// killed and reaped, so no call can hang on a program that hangs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "base/unique_fd.h"

namespace vorna::platform {

using Deadline = std::chrono::steady_clock::time_point;

struct ChildStart {
    std::vector<std::string> argv;        // argv[0] is looked up on PATH
    std::vector<std::string> environment; // "NAME=value" set over the inherited environment
    bool with_input = false;              // else standard input reads nothing
    // Where standard output and error go; the pipes are what the accessors
    // below hand back. Programs we hand items to and forget share our streams.
    // A file stream goes to stream_file, created or truncated (mode 0666
    // before the umask); output and error both in it share one descriptor.
    enum class Stream : std::uint8_t { piped, null, inherited, file };
    Stream output = Stream::piped;
    Stream error = Stream::piped;
    bool inherit_input = false;  // ours instead of nothing (with_input wins)
    std::string stream_file;
    std::string working_folder;  // empty: ours
    // The child leads a process group of its own, which what it forks
    // stays in: the group can be ended after the child itself has gone.
    bool own_process_group = false;
};

class ChildProcess {
public:
    // Standard output and error always come back through pipes; standard
    // input is a stream socket when asked for, so that writing to a child
    // that has gone fails with EPIPE rather than raising SIGPIPE here.
    static std::expected<ChildProcess, base::OsError> start(const ChildStart& start);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped.
    ~ChildProcess();

    base::UniqueFd& input() { return input_; }
    base::UniqueFd& output() { return output_; }
    base::UniqueFd& error() { return error_; }

    // Writes all of the bytes to the child's standard input.
    std::expected<void, base::OsError> write_input(std::string_view bytes);

    // The wait status once the child has ended; none when the deadline
    // passed first (the child keeps running).
    std::optional<int> wait_until(Deadline deadline);
    // SIGKILL, then reaps it; nothing when it was reaped already. A child
    // that cannot die at once (stuck in the kernel) is left to a thread that
    // reaps it when it can, so this never blocks for long.
    void kill_and_reap();
    // SIGKILL only, for a caller that must not wait; nothing once reaped.
    void send_kill();

    pid_t pid() const { return pid_; }
    // Readable once the child has ended (-1 where the kernel offers no
    // process descriptor: callers then poll in short slices).
    int exit_fd() const { return pidfd_.get(); }

private:
    ChildProcess() = default;

    pid_t pid_ = -1;
    std::optional<int> status_; // set once reaped
    base::UniqueFd pidfd_;
    base::UniqueFd input_;
    base::UniqueFd output_;
    base::UniqueFd error_;
};

// What a captured run gave: its wait status, or that it was killed at the
// deadline; and what it printed (each stream kept up to a limit).
struct CapturedRun {
    std::optional<int> status; // none when the deadline ended it
    std::string output;
    std::string error;
};

// Starts the program with no input, collects both streams and waits for it,
// all until the deadline.
std::expected<CapturedRun, base::OsError> run_captured(const ChildStart& start, Deadline deadline);
// The same, keeping up to stream_limit bytes of each stream (1 MiB above).
std::expected<CapturedRun, base::OsError> run_captured(const ChildStart& start, Deadline deadline,
                                                       std::size_t stream_limit);

// Which bytes of a stream longer than its limit are kept: its first or its
// last (where a tool's final complaint stands).
enum class KeptPart : std::uint8_t { first, last };
struct CaptureLimits {
    std::size_t output_limit = std::size_t{1} << 20;
    std::size_t error_limit = std::size_t{1} << 20;
    KeptPart error_part = KeptPart::first;
};
std::expected<CapturedRun, base::OsError> run_captured(const ChildStart& start, Deadline deadline,
                                                       const CaptureLimits& limits);

// One read of at most max_bytes appended to `into`, for a descriptor that
// poll found readable; false at the end of the stream or on a read error,
// and the descriptor is then closed.
bool read_some(base::UniqueFd& fd, std::string& into, std::size_t max_bytes);

// Milliseconds from now to the deadline for poll: 0 once it has passed.
int poll_timeout(Deadline deadline);

} // namespace vorna::platform
