#include "platform/media/tool_runner.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace vorna::platform {

namespace {

std::atomic<std::uint64_t> launch_failures{0};

} // namespace

std::uint64_t tool_launch_failures() { return launch_failures.load(); }

void count_tool_launch_failure() { launch_failures.fetch_add(1); }

BoundedRun run_tool_bounded(ChildStart command, std::uint64_t max_bytes, std::chrono::seconds time_out) {
    command.with_input = false;
    command.inherit_input = false;
    command.output = ChildStart::Stream::piped;
    command.error = ChildStart::Stream::null;
    auto child = ChildProcess::start(command);
    if (!child) return {};
    const Deadline deadline = std::chrono::steady_clock::now() + time_out;
    const std::uint64_t keep = max_bytes + 1;
    std::string output;
    std::array<char, 65536> chunk{};
    // The pipe is drained while the child runs, so it never blocks on a full pipe.
    while (child->output().valid()) {
        pollfd ready{.fd = child->output().get(), .events = POLLIN};
        const int polled = ::poll(&ready, 1, poll_timeout(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            child->kill_and_reap();
            return {.started = true};
        }
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(keep - output.size(), chunk.size()));
        const ssize_t got = ::read(child->output().get(), chunk.data(), room);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) {
            child->output().reset();
            break;
        }
        if (got > 0) output.append(chunk.data(), static_cast<std::size_t>(got));
        if (got < 0 || output.size() > max_bytes) {
            child->kill_and_reap();
            return {.started = true};
        }
    }
    const auto status = child->wait_until(deadline);
    if (!status) {
        child->kill_and_reap();
        return {.started = true};
    }
    if (!WIFEXITED(*status)) return {.started = true};
    const int code = WEXITSTATUS(*status);
    if (code != 0) return {.started = true, .exit_code = code};
    return {.started = true, .exit_code = 0, .output = std::move(output)};
}

std::optional<std::string> run_tool_capture(ChildStart command, std::uint64_t max_bytes,
                                            std::chrono::seconds time_out) {
    BoundedRun run = run_tool_bounded(std::move(command), max_bytes, time_out);
    if (!run.started || run.exit_code == 126 || run.exit_code == 127) count_tool_launch_failure();
    return std::move(run.output);
}

} // namespace vorna::platform
