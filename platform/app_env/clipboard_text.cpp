#include "platform/app_env/clipboard_text.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <vector>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "core/fs/write_all.h"

extern char** environ;

namespace vorna::platform {

namespace {

// One way to reach the clipboard: the program (looked up on PATH) and its
// arguments, argv[0] included.
using ClipboardCommand = std::vector<std::string>;

bool env_is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string os_error_text(int error) { return base::OsError::os(error).display_text(); }

// Starts the program with input as its standard input and /dev/null for its
// output: the copy of it that stays behind to serve the selection holds
// whatever it inherits, so nothing of ours reaches it. Gives the pid, or the
// start's errno (ENOENT when the program is not on PATH).
std::expected<pid_t, int> start_clipboard_command(const ClipboardCommand& command, int input) {
    std::vector<char*> argv;
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Our threads' blocked signals are no business of a long-lived server.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::unexpected(error);
    return pid;
}

// The program forks a server that keeps the selection and exits at once;
// one that hangs instead is killed at the deadline, so a copy never hangs.
constexpr auto clipboard_copy_time_limit = std::chrono::seconds(5);

std::expected<int, int> wait_for_clipboard_program(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + clipboard_copy_time_limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0 && errno != EINTR) return std::unexpected(errno);
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(errno);
    }
    return std::unexpected(ETIMEDOUT);
}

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

    // A socket pair rather than a pipe, so that a program that ends before
    // reading everything fails the write with EPIPE instead of raising
    // SIGPIPE in this process.
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::unexpected("cannot make the stream to the clipboard program: " + os_error_text(errno));
    }
    base::UniqueFd ours(ends[0]);
    base::UniqueFd theirs(ends[1]);
    // A program that never reads must not hold the copy up either.
    const timeval send_limit{.tv_sec = clipboard_copy_time_limit.count(), .tv_usec = 0};
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);

    const ClipboardCommand* started = nullptr;
    pid_t pid = -1;
    for (const auto& command : commands) {
        auto spawned = start_clipboard_command(command, theirs.get());
        if (spawned) {
            started = &command;
            pid = *spawned;
            break;
        }
        if (spawned.error() != ENOENT) {
            return std::unexpected("cannot start " + command[0] + ": " + os_error_text(spawned.error()));
        }
    }
    if (started == nullptr) return std::unexpected(missing);
    const std::string& name = (*started)[0];

    // Only the child may hold the reading end, or it would never see the end
    // of the text.
    theirs.reset();
    const auto written = core::send_all(ours.get(), text);
    ours.reset();

    const auto status = wait_for_clipboard_program(pid);
    if (!status && status.error() == ETIMEDOUT)
        return std::unexpected(name + " did not finish within " + std::to_string(clipboard_copy_time_limit.count()) +
                               " seconds");
    if (!status) return std::unexpected("cannot wait for " + name + ": " + os_error_text(status.error()));
    // The exit says more than a broken stream, so it comes first.
    if (WIFSIGNALED(*status)) {
        return std::unexpected(name + " was ended by signal " + std::to_string(WTERMSIG(*status)));
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) != 0) {
        return std::unexpected(name + " failed with exit status " + std::to_string(WEXITSTATUS(*status)));
    }
    if (!written) return std::unexpected("cannot write the text to " + name + ": " + written.error().display_text());
    return {};
}

bool clipboard_tool_available(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (std::getenv("WAYLAND_DISPLAY") == nullptr || path == nullptr) return false;
    std::string_view folders(path);
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const auto folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) continue;
        const std::string candidate = std::string(folder) + "/" + std::string(name);
        struct stat metadata {};
        if (::stat(candidate.c_str(), &metadata) == 0 && S_ISREG(metadata.st_mode)) return true;
    }
    return false;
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
