#include "platform/desktop/program_start.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "core/path/path.h"
#include "core/text/debug_form.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace {

using base::ErrorKind;
using base::OsError;
using Clock = std::chrono::steady_clock;

constexpr auto reaper_poll_interval = std::chrono::milliseconds(500);
constexpr auto opener_wait = std::chrono::seconds(3);
constexpr auto target_program_wait = std::chrono::milliseconds(300);
constexpr std::array terminal_emulators = {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal",
                                           "xterm"};

// Long enough to mean "until it ends"; ChildProcess polls in slices anyway.
Deadline far_future() { return Clock::now() + std::chrono::hours(24 * 365 * 50); }

// The one reaper of the process: children arrive through `incoming`; the
// thread keeps those not yet seen to exit and polls them twice a second.
// Never destroyed, so the thread may run until the program ends.
class Reaper {
public:
    static std::expected<Reaper*, OsError> get() {
        static std::mutex start_mutex;
        static Reaper* reaper = nullptr;
        std::lock_guard lock(start_mutex);
        if (reaper) return reaper;
        auto* fresh = new Reaper();
        try {
            std::thread([fresh] { fresh->run(); }).detach();
        } catch (const std::system_error& error) {
            delete fresh;
            return std::unexpected(OsError::os(error.code().value()));
        }
        reaper = fresh;
        return reaper;
    }

    void adopt(ChildProcess child) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(child));
        }
        arrived_.notify_one();
    }

private:
    void run() {
        base::set_thread_name("vorna-reap");
        std::list<ChildProcess> pending;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (pending.empty()) {
                    arrived_.wait(lock, [&] { return !incoming_.empty(); });
                } else {
                    arrived_.wait_for(lock, reaper_poll_interval, [&] { return !incoming_.empty(); });
                }
                pending.splice(pending.end(), incoming_);
            }
            // A child that ended, or whose poll fails, leaves the list; the
            // others keep their order.
            for (auto it = pending.begin(); it != pending.end();) {
                it = it->wait_until(Clock::now()) ? pending.erase(it) : std::next(it);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::list<ChildProcess> incoming_;
};

// Hands a child that outlived a bounded wait to a thread of its own that
// waits for its end.
std::expected<void, OsError> detach_to_waiter(ChildProcess child) {
    try {
        std::thread([owned = std::move(child)]() mutable {
            owned.input().reset();
            owned.wait_until(far_future());
        }).detach();
    } catch (const std::system_error& error) {
        // The child goes with the failed thread: ChildProcess kills and reaps it.
        return std::unexpected(OsError::os(error.code().value()));
    }
    return {};
}

ChildStart quiet_start(std::string_view program, std::span<const std::string> arguments) {
    ChildStart start;
    start.argv.emplace_back(program);
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    start.output = ChildStart::Stream::null;
    start.error = ChildStart::Stream::null;
    return start;
}

ChildStart inheriting_start(std::string_view program, std::span<const std::string> arguments) {
    ChildStart start = quiet_start(program, arguments);
    start.output = ChildStart::Stream::inherited;
    start.error = ChildStart::Stream::inherited;
    start.inherit_input = true;
    return start;
}

std::expected<void, OsError> start_and_forget(const ChildStart& start) {
    auto reaper = Reaper::get();
    if (!reaper) return std::unexpected(reaper.error());
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(child.error());
    (*reaper)->adopt(std::move(*child));
    return {};
}

} // namespace

std::string exit_status_text(int wait_status) {
    if (WIFEXITED(wait_status)) return "exit status: " + std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status)) {
        const int signal = WTERMSIG(wait_status);
        const char* name = ::sigabbrev_np(signal);
        std::string text = "signal: " + std::to_string(signal);
        if (name) text += std::string(" (SIG") + name + ")";
        if (WCOREDUMP(wait_status)) text += " (core dumped)";
        return text;
    }
    return "wait status: " + std::to_string(wait_status);
}

std::expected<void, OsError> launch_detached(std::string_view program, std::span<const std::string> arguments) {
    return start_and_forget(inheriting_start(program, arguments));
}

std::expected<void, OsError> open_with_xdg_open(std::string_view target) {
    const std::string argument(target);
    auto child = ChildProcess::start(quiet_start("xdg-open", std::span(&argument, 1)));
    if (!child) return std::unexpected(child.error());
    if (const auto status = child->wait_until(Clock::now() + opener_wait)) {
        if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
        return std::unexpected(
            OsError::with_message(ErrorKind::Other, "open command exited with " + exit_status_text(*status)));
    }
    return detach_to_waiter(std::move(*child));
}

std::expected<void, OsError> open_watched(std::string_view path, OpenFailed failed) {
    const std::string argument(path);
    ChildStart start = quiet_start("xdg-open", std::span(&argument, 1));
    start.error = ChildStart::Stream::piped;
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(child.error());
    return watch_program(std::move(*child), [item = argument, failed = std::move(failed)](ProgramEnd end) {
        if (std::optional<OsError> failure = opener_failure(item, end)) failed(std::move(*failure));
    });
}

std::optional<OsError> opener_failure(std::string_view path, const ProgramEnd& end) {
    if (!end.wait_status) return std::nullopt;
    const int status = *end.wait_status;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    const std::string name = base::utf8_lossy(core::path_file_name(path));
    // xdg-open's "a required tool could not be found" and "the action failed":
    // nothing is set up to open the item, or what is set up fails on it.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)) {
        return core::text_error(ErrorKind::Other, core::text::no_program_opens_item,
                                {{"name", name}, {"output", last_line(end.error_output)}});
    }
    return core::text_error(ErrorKind::Other, core::text::item_not_opened,
                            {{"name", name}, {"status", exit_status_text(status)}, {"output", last_line(end.error_output)}});
}

std::expected<void, OsError> wait_child_timeout(ChildProcess child, std::chrono::nanoseconds limit,
                                                bool detach_on_timeout) {
    if (const auto status = child.wait_until(Clock::now() + limit)) {
        if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
        const std::optional<int> code = WIFEXITED(*status) ? std::optional<int>(WEXITSTATUS(*status)) : std::nullopt;
        return std::unexpected(core::text_error(ErrorKind::Other, core::text::program_exit_code, {{"code", core::debug_form(code)}}));
    }
    if (detach_on_timeout) return detach_to_waiter(std::move(child));
    child.input().reset();
    child.kill_and_reap();
    // Shortest form, as a person writes it: 5초, 0.3초.
    const float seconds = std::chrono::duration<float>(limit).count();
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, seconds);
    return std::unexpected(core::text_error(ErrorKind::Other, core::text::program_not_done_in_time,
                                            {{"seconds", std::string(digits, written.ptr)}}));
}

std::expected<void, OsError> run_program_with_target(std::string_view program, std::string_view target) {
    const std::string argument(target);
    auto child = ChildProcess::start(quiet_start(program, std::span(&argument, 1)));
    if (!child) return std::unexpected(child.error());
    return wait_child_timeout(std::move(*child), target_program_wait, true);
}

std::expected<void, OsError> open_terminal(std::string_view folder) {
    struct stat metadata {};
    if (::stat(std::string(folder).c_str(), &metadata) != 0 || !S_ISDIR(metadata.st_mode))
        return std::unexpected(core::text_error(ErrorKind::InvalidInput, core::text::terminal_needs_a_folder));
    for (const char* terminal : terminal_emulators) {
        ChildStart start = inheriting_start(terminal, {});
        start.working_folder = std::string(folder);
        // The reaper collects the terminal when it ends.
        if (start_and_forget(start)) return {};
    }
    return std::unexpected(core::text_error(ErrorKind::Other, core::text::terminal_not_found));
}

} // namespace vorna::platform
