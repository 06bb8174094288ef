#include "platform/app_env/clipboard_text.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/os_error.h"
#include "platform/app_env/clipboard_holder.h"
#include "platform/app_env/data_folder.h"

namespace vorna::platform {

namespace {

// One way to reach the clipboard: the program (looked up on PATH) and its
// arguments, argv[0] included.
using ClipboardCommand = std::vector<std::string>;

bool env_is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The program forks a server that keeps the selection and exits at once;
// one that hangs instead is killed at the deadline, so a copy never hangs.
constexpr auto clipboard_copy_time_limit = std::chrono::seconds(5);

} // namespace

std::expected<void, std::string> copy_text_to_clipboard(std::string_view text) {
    std::vector<ClipboardCommand> commands;
    std::string missing;
    if (env_is_set("WAYLAND_DISPLAY")) {
        // Named plainly: left to guess, wl-copy would sniff the content and
        // could offer a text that looks like markup as something else.
        commands.push_back({"wl-copy", "--type", "text/plain;charset=utf-8"});
        missing = "wl-copy was not found on PATH";
    } else if (env_is_set("DISPLAY")) {
        commands.push_back({"xclip", "-selection", "clipboard"});
        commands.push_back({"xsel", "--clipboard", "--input"});
        missing = "neither xclip nor xsel was found on PATH";
    } else {
        return std::unexpected(std::string("no display to copy to: neither WAYLAND_DISPLAY nor DISPLAY is set"));
    }

    // The child's input is a socket rather than a pipe, so that a program
    // that ends before reading everything fails the write with EPIPE instead
    // of raising SIGPIPE here. Its output goes nowhere: the copy of it that
    // stays behind to serve the selection holds whatever it inherits.
    const ClipboardCommand* started = nullptr;
    std::optional<ChildProcess> child;
    for (const auto& command : commands) {
        auto spawned = ChildProcess::start(ChildStart{.argv = command,
                                                      .with_input = true,
                                                      .output = ChildStart::Stream::null,
                                                      .error = ChildStart::Stream::null,
                                                      .own_process_group = true});
        if (spawned) {
            started = &command;
            child.emplace(std::move(*spawned));
            break;
        }
        if (!spawned.error().is_not_found()) {
            return std::unexpected("cannot start " + command[0] + ": " + spawned.error().display_text());
        }
    }
    if (started == nullptr) return std::unexpected(missing);
    const std::string& name = (*started)[0];

    const auto deadline = std::chrono::steady_clock::now() + clipboard_copy_time_limit;
    // A program that never reads must not hold the copy up either.
    const timeval send_limit{.tv_sec = clipboard_copy_time_limit.count(), .tv_usec = 0};
    ::setsockopt(child->input().get(), SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    const auto written = child->write_input(text);
    // Closing our end is the program's end of the text.
    child->input().reset();

    const std::optional<int> status = child->wait_until(deadline);
    if (!status) {
        child->kill_and_reap();
        return std::unexpected(name + " did not finish within " + std::to_string(clipboard_copy_time_limit.count()) +
                               " seconds");
    }
    // The exit says more than a broken stream, so it comes first.
    if (WIFSIGNALED(*status)) {
        return std::unexpected(name + " was ended by signal " + std::to_string(WTERMSIG(*status)));
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) != 0) {
        return std::unexpected(name + " failed with exit status " + std::to_string(WEXITSTATUS(*status)));
    }
    if (!written) return std::unexpected("cannot write the text to " + name + ": " + written.error().display_text());
    hold_clipboard_by(child->pid());
    return {};
}

bool clipboard_tool_available(std::string_view name) {
    return std::getenv("WAYLAND_DISPLAY") != nullptr && find_on_search_path(name).has_value();
}

std::expected<ClipboardToolOutput, ClipboardToolFailure>
run_clipboard_tool(const std::vector<std::string>& argv, Deadline deadline, std::size_t output_cap,
                   ClipboardOverflow overflow, std::stop_token stop) {
    ChildStart start{.argv = argv};
    start.error = ChildStart::Stream::null;
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(ClipboardToolFailure{ClipboardToolEnd::start_failed, child.error()});

    // Short slices, so that a stop request is seen soon.
    constexpr int slice_ms = 20;
    const auto fail = [&](ClipboardToolEnd end) {
        child->kill_and_reap();
        return std::unexpected(ClipboardToolFailure{end, {}});
    };
    ClipboardToolOutput run;
    while (child->output()) {
        if (stop.stop_requested()) return fail(ClipboardToolEnd::stopped);
        const int timeout = poll_timeout(deadline);
        if (timeout == 0) return fail(ClipboardToolEnd::timed_out);
        pollfd readable{.fd = child->output().get(), .events = POLLIN, .revents = 0};
        if (::poll(&readable, 1, std::min(timeout, slice_ms)) <= 0) continue;
        read_some(child->output(), run.output, output_cap + 1 - run.output.size());
        if (run.output.size() > output_cap) {
            if (overflow == ClipboardOverflow::fail) return fail(ClipboardToolEnd::output_too_large);
            run.output.resize(output_cap);
            child->output().reset();
        }
    }
    for (;;) {
        if (stop.stop_requested()) return fail(ClipboardToolEnd::stopped);
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(slice_ms));
        if (const auto status = child->wait_until(slice)) {
            run.wait_status = *status;
            return run;
        }
        if (std::chrono::steady_clock::now() >= deadline) return fail(ClipboardToolEnd::timed_out);
    }
}

} // namespace vorna::platform
