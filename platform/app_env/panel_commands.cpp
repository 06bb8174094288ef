#include "platform/app_env/panel_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "base/spawn_attributes.h"
#include "base/unique_fd.h"
#include "core/text/debug_form.h"
#include "platform/app_env/data_folder.h"
#include "platform/app_env/single_instance.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

extern char** environ;

namespace vorna::platform {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Debian 12's <sys/pidfd.h> lacks C linkage for C++; the system calls are
// made directly.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void kill_through_pidfd(int pidfd) { ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

struct Child {
    std::uint8_t kind = panel_child_kind;
    pid_t pid = -1;
    base::UniqueFd pidfd; // names this very child even after its id is reused
};

enum class Poll { running, exited, failed };
struct PollResult {
    Poll state = Poll::failed;
    std::optional<int> exit_code; // set when it exited normally
    int error = 0;
};

// Reaps the child when it has ended, without waiting.
PollResult poll_child(const Child& child) {
    siginfo_t info{};
    const int waited = child.pidfd ? ::waitid(P_PIDFD, static_cast<id_t>(child.pidfd.get()), &info, WEXITED | WNOHANG)
                                   : ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG);
    if (waited != 0) return {.state = Poll::failed, .error = errno};
    if (info.si_pid == 0) return {.state = Poll::running};
    PollResult result{.state = Poll::exited};
    if (info.si_code == CLD_EXITED) result.exit_code = info.si_status;
    return result;
}

void kill_and_reap(Child& child) {
    if (child.pidfd) {
        kill_through_pidfd(child.pidfd.get());
    } else {
        ::kill(child.pid, SIGKILL);
    }
    siginfo_t info{};
    while (::waitid(child.pidfd ? P_PIDFD : P_PID,
                    static_cast<id_t>(child.pidfd ? child.pidfd.get() : child.pid), &info, WEXITED) != 0 &&
           errno == EINTR) {
    }
}

struct ChildTable {
    std::mutex mutex;
    std::vector<Child> children;
    bool quit_in_progress = false;
};

// Never destroyed: a start of the panel on a detached worker may still be
// running when the program exits, after the destructors of statics ran.
ChildTable& child_table() {
    static ChildTable& table = *new ChildTable;
    return table;
}

PanelError other_error(base::OsError error) { return PanelError{.quit_in_progress = false, .error = std::move(error)}; }
PanelError other_error(core::TextId row, std::vector<std::pair<std::string, std::string>> values = {}) {
    return other_error(core::text_error(base::ErrorKind::Other, row, std::move(values)));
}

std::optional<Child> start_child(const fs::path& executable, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv_storage{executable.string()};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t pid = -1;
    const base::SpawnAttributes attributes;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    return Child{.pid = pid, .pidfd = base::UniqueFd(open_pidfd(pid))};
}

PanelError quit_in_progress_error() {
    return PanelError{.quit_in_progress = true, .error = core::text_error(base::ErrorKind::Other, core::text::app_quit_in_progress)};
}

bool full_quit_begun() {
    auto& table = child_table();
    std::lock_guard lock(table.mutex);
    return table.quit_in_progress;
}

std::expected<void, PanelError> find_and_start_panel(bool skip_if_running, const std::vector<std::string>& arguments) {
    // Once a full quit has begun nothing starts, whether or not there is a
    // panel to start.
    if (full_quit_begun()) return std::unexpected(quit_in_progress_error());
    auto executable = find_program_executable("vorna");
    if (!executable) return std::unexpected(other_error(core::text::app_executable_missing));
    auto started = spawn_program_process(panel_child_kind, skip_if_running, *executable, arguments);
    if (!started) return std::unexpected(started.error());
    return {};
}

} // namespace

bool is_instance_running(bool explorer) {
    return instance_lock_held(single_instance_dir(), explorer ? InstanceRole::explorer : InstanceRole::panel,
                              data_folder());
}

std::expected<SpawnOutcome, PanelError> spawn_program_process(std::uint8_t kind, bool skip_if_running,
                                                              const fs::path& executable,
                                                              const std::vector<std::string>& arguments) {
    auto& table = child_table();
    // Held for the whole call: starts are serialised.
    std::lock_guard lock(table.mutex);
    if (table.quit_in_progress) return std::unexpected(quit_in_progress_error());
    if (skip_if_running) {
        for (const auto& child : table.children) {
            if (child.kind == kind && poll_child(child).state == Poll::running) return SpawnOutcome::already_running;
        }
    }
    auto child = start_child(executable, arguments);
    if (!child) return std::unexpected(other_error(core::text::program_start_failed, {{"program", executable.string()}}));

    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const PollResult polled = poll_child(*child);
        if (polled.state == Poll::failed) return std::unexpected(other_error(base::OsError::os(polled.error)));
        if (polled.state == Poll::exited) {
            if (polled.exit_code == 0) return SpawnOutcome::started;
            return std::unexpected(other_error(core::text::program_ended_at_once,
                                               {{"program", executable.string()}, {"code", core::debug_form(polled.exit_code)}}));
        }
        if (std::chrono::steady_clock::now() - start >= 300ms) break;
        std::this_thread::sleep_for(20ms);
    }
    std::erase_if(table.children, [](const Child& kept) { return poll_child(kept).state != Poll::running; });
    child->kind = kind;
    table.children.push_back(std::move(*child));
    return SpawnOutcome::started;
}

std::expected<void, PanelError> launch_panel_process() { return find_and_start_panel(false, {}); }

bool panel_program_installed() { return find_program_executable("vorna").has_value(); }

std::expected<void, PanelError> open_panel_settings() {
    if (!is_instance_running(false)) {
        auto started = find_and_start_panel(true, {"--hidden"});
        if (!started) {
            if (started.error().quit_in_progress) return {};
            return started;
        }
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (full_quit_begun()) return {};
        if (send_instance_message(InstanceRole::panel, data_folder(), panel_text::settings_command)) return {};
        std::this_thread::sleep_for(150ms);
    }
    return std::unexpected(other_error(core::text::panel_settings_not_delivered));
}

bool send_panel_quit() {
    auto& table = child_table();
    std::vector<Child> panels;
    {
        std::lock_guard lock(table.mutex);
        table.quit_in_progress = true;
        for (auto& child : table.children) {
            if (child.kind == panel_child_kind) panels.push_back(std::move(child));
        }
        std::erase_if(table.children, [](const Child& child) { return child.pid < 0 || child.kind == panel_child_kind; });
    }
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        if (send_instance_message(InstanceRole::panel, data_folder(), panel_text::quit_command)) return true;
        if (panels.empty()) return false;
        std::erase_if(panels, [](const Child& child) { return poll_child(child).state != Poll::running; });
        if (panels.empty()) return false;
        if (std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count() > 2) {
            for (auto& child : panels) kill_and_reap(child);
            return true;
        }
        std::this_thread::sleep_for(75ms);
    }
}

} // namespace vorna::platform
