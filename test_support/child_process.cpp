#include "test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

extern char** environ;

namespace vorna::testing {
namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    }
};

// Ours with the options' entries replacing or adding theirs.
std::vector<std::string> child_environment(const ChildOptions& options) {
    std::vector<std::string> env_storage;
    for (char** e = environ; *e != nullptr; ++e) env_storage.emplace_back(*e);
    for (const auto& extra : options.extra_environment) {
        auto name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env_storage, [&](const std::string& e) { return e.starts_with(name); });
        env_storage.push_back(extra);
    }
    return env_storage;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& t : texts) result.push_back(t.data());
    result.push_back(nullptr);
    return result;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    Pipe in, out, err;
    if (argv.empty() || !in.open() || !out.open() || !err.open()) {
        result.exit_code = 127;
        return result;
    }

    std::vector<std::string> arg_storage = argv;
    std::vector<char*> args = pointers(arg_storage);

    std::vector<std::string> env_storage = child_environment(options);
    std::vector<char*> env = pointers(env_storage);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read_end, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write_end, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write_end, 2);
    if (options.working_folder) posix_spawn_file_actions_addchdir_np(&actions, options.working_folder->c_str());

    pid_t pid = -1;
    int rc = argv[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data())
                 : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close_fd(in.read_end);
    close_fd(out.write_end);
    close_fd(err.write_end);
    if (rc != 0) {
        close_fd(in.write_end);
        close_fd(out.read_end);
        close_fd(err.read_end);
        result.exit_code = 127;
        result.err = std::string("spawn failed: ") + std::strerror(rc);
        return result;
    }

    fcntl(in.write_end, F_SETFL, O_NONBLOCK);
    std::string_view pending = options.input;
    if (pending.empty()) close_fd(in.write_end);

    auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    while (out.read_end >= 0 || err.read_end >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {in.write_end, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close_fd(i == 0 ? out.read_end : err.read_end);
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            ssize_t n = write(in.write_end, pending.data(), pending.size());
            if (n > 0) pending.remove_prefix(static_cast<size_t>(n));
            if (pending.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) close_fd(in.write_end);
        }
    }
    close_fd(in.write_end);
    close_fd(out.read_end);
    close_fd(err.read_end);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

RunningChild RunningChild::start(const std::vector<std::string>& argv, const ChildOptions& options,
                                 const std::string& output_file) {
    std::vector<std::string> arg_storage = argv;
    std::vector<char*> args = pointers(arg_storage);
    std::vector<std::string> env_storage = child_environment(options);
    std::vector<char*> env = pointers(env_storage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (options.working_folder) posix_spawn_file_actions_addchdir_np(&actions, options.working_folder->c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return RunningChild(rc == 0 ? pid : -1);
}

RunningChild::RunningChild(RunningChild&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

RunningChild::~RunningChild() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

ChildResult RunningChild::wait(std::chrono::milliseconds limit) {
    ChildResult result;
    if (pid_ <= 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            return result;
        }
        usleep(10'000);
    }
}

int children_running(pid_t parent, std::string_view program, bool with_unreaped) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // "pid (name) state ppid ...": the name may hold spaces and
        // parentheses, so it ends at the last ')'.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        if (std::string_view(line).substr(open + 1, close - open - 1) != program) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t of = 0;
        rest >> state >> of;
        if (of == parent && (with_unreaped || state != "Z")) ++count;
    }
    return count;
}

bool ends_well_in_forked_child(const std::function<bool()>& body, std::chrono::milliseconds time_limit) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(body() ? 0 : 1);
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(10'000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

} // namespace vorna::testing
