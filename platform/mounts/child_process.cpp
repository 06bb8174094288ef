#include "platform/mounts/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "base/spawn_attributes.h"
#include "core/fs/write_all.h"

extern char** environ;

namespace vorna::platform {

namespace {

using base::OsError;
using base::UniqueFd;

// What one captured stream keeps; the rest is read and dropped so that the
// child never blocks on a full pipe.
constexpr std::size_t captured_stream_limit = std::size_t{1} << 20;
constexpr auto reap_after_kill = std::chrono::seconds(2);

std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& override_entry : overrides) {
            const auto name = std::string_view(override_entry).substr(0, override_entry.find('=') + 1);
            replaced = replaced || text.starts_with(name);
        }
        if (!replaced) entries.emplace_back(text);
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

std::vector<char*> c_list(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

int poll_timeout(Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

std::expected<ChildProcess, OsError> ChildProcess::start(const ChildStart& start) {
    if (start.argv.empty()) return std::unexpected(OsError::os(EINVAL));
    int input_ends[2] = {-1, -1};
    int output_ends[2] = {-1, -1};
    int error_ends[2] = {-1, -1};
    if (start.with_input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input_ends) != 0)
        return std::unexpected(OsError::last_os());
    UniqueFd input_ours(input_ends[0]), input_theirs(input_ends[1]);
    using Stream = ChildStart::Stream;
    if (start.output == Stream::piped && ::pipe2(output_ends, O_CLOEXEC) != 0)
        return std::unexpected(OsError::last_os());
    UniqueFd output_ours(output_ends[0]), output_theirs(output_ends[1]);
    if (start.error == Stream::piped && ::pipe2(error_ends, O_CLOEXEC) != 0)
        return std::unexpected(OsError::last_os());
    UniqueFd error_ours(error_ends[0]), error_theirs(error_ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (start.with_input) {
        posix_spawn_file_actions_adddup2(&actions, input_theirs.get(), 0);
    } else if (!start.inherit_input) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    const auto connect = [&](Stream stream, const UniqueFd& theirs, int target) {
        if (stream == Stream::piped) posix_spawn_file_actions_adddup2(&actions, theirs.get(), target);
        if (stream == Stream::null) posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        if (stream == Stream::file && target == 2 && start.output == Stream::file) {
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        } else if (stream == Stream::file) {
            posix_spawn_file_actions_addopen(&actions, target, start.stream_file.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
        }
    };
    connect(start.output, output_theirs, 1);
    connect(start.error, error_theirs, 2);
    if (!start.working_folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, start.working_folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    base::SpawnAttributes attributes;
    if (start.own_process_group) attributes.set_own_process_group();

    std::vector<std::string> argv = start.argv;
    std::vector<std::string> environment = child_environment(start.environment);
    auto argv_list = c_list(argv);
    auto environment_list = c_list(environment);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawnp(&pid, argv_list[0], &actions, attributes.get(), argv_list.data(), environment_list.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::unexpected(OsError::os(spawned));

    ChildProcess child;
    child.pid_ = pid;
    child.status_.reset();
    child.pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    child.input_ = std::move(input_ours);
    child.output_ = std::move(output_ours);
    child.error_ = std::move(error_ours);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_), pidfd_(std::move(other.pidfd_)),
      input_(std::move(other.input_)), output_(std::move(other.output_)), error_(std::move(other.error_)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) kill_and_reap();
}

std::expected<void, OsError> ChildProcess::write_input(std::string_view bytes) {
    if (!input_) return std::unexpected(OsError::os(EBADF));
    return core::send_all(input_.get(), bytes);
}

std::optional<int> ChildProcess::wait_until(Deadline deadline) {
    if (status_ || pid_ <= 0) return status_;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno == ECHILD)) {
            // ECHILD: someone else reaped it; there is no status to give.
            status_ = ended == pid_ ? status : -1;
            pidfd_.reset();
            return status_;
        }
        if (ended < 0 && errno != EINTR) return std::nullopt;
        const int timeout = poll_timeout(deadline);
        if (timeout == 0) return std::nullopt;
        if (pidfd_) {
            pollfd wait{.fd = pidfd_.get(), .events = POLLIN, .revents = 0};
            ::poll(&wait, 1, timeout);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 10)));
        }
    }
}

void ChildProcess::send_kill() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

void ChildProcess::kill_and_reap() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    if (wait_until(std::chrono::steady_clock::now() + reap_after_kill)) return;
    try {
        std::thread([pid = pid_] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the zombie stays until the program ends.
    }
    status_ = -1;
    pidfd_.reset();
}

bool read_some(UniqueFd& fd, std::string& into, std::size_t max_bytes) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, std::min(max_bytes, sizeof buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fd.reset();
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

std::expected<CapturedRun, OsError> run_captured(const ChildStart& start, Deadline deadline) {
    return run_captured(start, deadline, captured_stream_limit);
}

std::expected<CapturedRun, OsError> run_captured(const ChildStart& start, Deadline deadline,
                                                 std::size_t stream_limit) {
    return run_captured(start, deadline, CaptureLimits{.output_limit = stream_limit, .error_limit = stream_limit});
}

std::expected<CapturedRun, OsError> run_captured(const ChildStart& start, Deadline deadline,
                                                 const CaptureLimits& limits) {
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(std::move(child.error()));
    CapturedRun run;
    std::string chunk;
    const auto keep = [&](std::string& into, std::size_t limit, KeptPart part) {
        if (part == KeptPart::first) {
            if (into.size() < limit) into.append(chunk, 0, limit - into.size());
            return;
        }
        into += chunk;
        // Trimmed in batches, so that a long stream is not moved for every read.
        if (into.size() > 2 * limit + 4096) into.erase(0, into.size() - limit);
    };
    while (child->output() || child->error()) {
        pollfd streams[2] = {{.fd = child->output().get(), .events = POLLIN, .revents = 0},
                             {.fd = child->error().get(), .events = POLLIN, .revents = 0}};
        const int timeout = poll_timeout(deadline);
        if (timeout == 0) break;
        if (::poll(streams, 2, timeout) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            chunk.clear();
            if (!read_some(i == 0 ? child->output() : child->error(), chunk, 4096)) continue;
            if (i == 0) keep(run.output, limits.output_limit, KeptPart::first);
            else keep(run.error, limits.error_limit, limits.error_part);
        }
    }
    if (run.error.size() > limits.error_limit) run.error.erase(0, run.error.size() - limits.error_limit);
    run.status = child->wait_until(deadline);
    if (!run.status) child->kill_and_reap();
    return run;
}

} // namespace vorna::platform
