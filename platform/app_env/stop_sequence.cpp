#include "platform/app_env/stop_sequence.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "platform/app_env/data_folder.h"

namespace vorna::platform {

namespace {

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Touched by the signal handler: atomics only.
std::atomic<int> signal_pipe_write_end{-1};
std::atomic<bool> stop_signal_seen{false};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Digits with an optional leading "+", no larger than limit.
std::optional<std::uint64_t> parse_decimal(std::string_view field, std::uint64_t limit) {
    if (field.starts_with('+')) field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void sleep_until(const timespec& when) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
}

timespec monotonic_after(std::chrono::nanoseconds span) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto total = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + span;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total);
    return timespec{.tv_sec = static_cast<time_t>(seconds.count()),
                    .tv_nsec = static_cast<long>((total - seconds).count())};
}

void unblock_stop_signals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int sig : stop_signals) ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

std::optional<LifelineFields> parse_launcher_lifeline(std::string_view text) {
    text = trimmed(text);
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t colon = text.find(':');
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (fields.size() != 6) return std::nullopt;
    constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto i32_max = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64_max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const auto launcher = parse_decimal(fields[0], u32_max);
    const auto fd = parse_decimal(fields[1], i32_max);
    const auto device = parse_decimal(fields[2], u64_max);
    const auto inode = parse_decimal(fields[3], u64_max);
    const auto seconds = parse_decimal(fields[4], i64_max);
    const auto nanoseconds = parse_decimal(fields[5], i64_max);
    if (!launcher || !fd || !device || !inode || !seconds || !nanoseconds || *launcher == 0) return std::nullopt;
    return LifelineFields{.launcher = static_cast<std::uint32_t>(*launcher),
                          .fd = static_cast<int>(*fd),
                          .device = *device,
                          .inode = *inode,
                          .change_seconds = static_cast<std::int64_t>(*seconds),
                          .change_nanoseconds = static_cast<std::int64_t>(*nanoseconds)};
}

std::optional<LauncherLifeline> read_launcher_lifeline() {
    unblock_stop_signals();
    auto value = env_value("VORNA_LAUNCHER_LIFELINE");
    if (!value || !base::is_valid_utf8(*value)) return std::nullopt;
    auto fields = parse_launcher_lifeline(*value);
    if (!fields) return std::nullopt;
    // Only that very pipe is taken: a descriptor number that now names
    // something else (a file, another pipe) is left alone.
    struct stat st{};
    if (::fstat(fields->fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(st.st_dev) != fields->device || static_cast<std::uint64_t>(st.st_ino) != fields->inode ||
        static_cast<std::int64_t>(st.st_ctim.tv_sec) != fields->change_seconds ||
        static_cast<std::int64_t>(st.st_ctim.tv_nsec) != fields->change_nanoseconds) {
        return std::nullopt;
    }
    ::fcntl(fields->fd, F_SETFD, FD_CLOEXEC);
    return LauncherLifeline{.launcher = static_cast<pid_t>(fields->launcher), .fd = base::UniqueFd(fields->fd)};
}

std::atomic<bool>& stop_done_flag() {
    static std::atomic<bool> done{false};
    return done;
}

void stop_signal_handler(int signal) {
    if (stop_signal_seen.exchange(true)) ::_exit(128 + signal);
    const int saved_errno = errno;
    const int fd = signal_pipe_write_end.load();
    if (fd >= 0) {
        const unsigned char byte = signal < 256 ? static_cast<unsigned char>(signal) : 0;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void spawn_stop_deadline_thread(std::chrono::nanoseconds deadline, int status, const std::atomic<bool>* done) {
    const timespec when = monotonic_after(deadline);
    try {
        std::thread([when, status, done] {
            base::set_thread_name("vorna-stop-deadline");
            sleep_until(when);
            if (done != nullptr && done->load()) return;
            ::_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread, no deadline: the quit alone ends the process.
    }
}

void start_stop_signals(std::chrono::nanoseconds deadline, std::function<void(int signal)> quit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    base::UniqueFd read_end(ends[0]);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    signal_pipe_write_end.store(ends[1]);
    std::thread watcher;
    try {
        watcher = std::thread([read_end = std::move(read_end), deadline, quit = std::move(quit)] {
            base::set_thread_name("vorna-stop-signals");
            while (true) {
                unsigned char byte = 0;
                const ssize_t got = ::read(read_end.get(), &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return;
                spawn_stop_deadline_thread(deadline, 128 + byte);
                quit(byte);
            }
        });
    } catch (const std::system_error&) {
        return; // the default signal behaviour stays
    }
    for (const int sig : stop_signals) {
        struct sigaction current{};
        // A signal the launcher or the shell ignores (SIGHUP under nohup) stays ignored.
        if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action{};
        action.sa_handler = stop_signal_handler;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
    watcher.detach();
}

void start_lifeline_watcher(LauncherLifeline lifeline, std::chrono::nanoseconds deadline, std::function<void()> quit) {
    try {
        std::thread([fd = std::move(lifeline.fd), deadline, quit = std::move(quit)] {
            base::set_thread_name("vorna-stop-launcher");
            while (true) {
                char byte = 0;
                const ssize_t got = ::read(fd.get(), &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return;
                if (got == 0) break;
            }
            spawn_stop_deadline_thread(deadline, 1, &stop_done_flag());
            quit();
        }).detach();
    } catch (const std::system_error&) {
        // Without the watcher the launcher's end goes unnoticed; signals still stop.
    }
}

} // namespace vorna::platform
