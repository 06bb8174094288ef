#include "platform/mounts/gio_mount.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

#include "base/utf8.h"
#include "core/app/platform_checks.h"
#include "core/naming/white_space.h"
#include "platform/mounts/mount_table.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

namespace vorna::platform {

namespace {

using core::RemoteError;

using Clock = std::chrono::steady_clock;

// gio writes its questions in reads of this size at most, and each read is
// looked at at once, so a question without a line end is answered at once.
constexpr std::size_t output_read_size = 512;
// Only the line being printed matters for a question; an endless line is cut.
constexpr std::size_t longest_output_line = 64 * 1024;
constexpr std::size_t captured_error_limit = 64 * 1024;

bool exited_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The desktop's FUSE bridge shows a share a moment after gio says it is
// mounted; until then its folder is missing (ENOENT) or cannot be read
// (EIO). The bridge sends no change notices, so the folder is looked at
// again, at growing intervals, until it is there or the deadline passes.
// Any other answer is final.
std::optional<struct stat> folder_once_shown(const std::string& path, Clock::time_point deadline) {
    constexpr auto longest_pause = std::chrono::milliseconds(200);
    for (auto pause = std::chrono::milliseconds(10);; pause = std::min(pause * 2, longest_pause)) {
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::nullopt;
            return st;
        }
        const auto now = Clock::now();
        if ((errno != ENOENT && errno != EIO) || now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    }
}


void read_error_text(base::UniqueFd& fd, std::string& errors) {
    std::string chunk;
    if (read_some(fd, chunk, 4096) && errors.size() < captured_error_limit)
        errors.append(chunk, 0, captured_error_limit - errors.size());
}

// Keeps the text after the last line end (a question is always the last
// line), and no more than the longest line.
void keep_last_line(std::string& line) {
    if (const auto end = line.rfind('\n'); end != std::string::npos) line.erase(0, end + 1);
    if (line.size() > longest_output_line) line.erase(0, line.size() - longest_output_line);
}

// One conversation with gio mount: none when gio ended well.
std::optional<RemoteError> converse(std::string_view url, const std::optional<core::Credentials>& credentials,
                                    const GioLimits& limits) {
    // gio's own account goes to the user; should it ever repeat what it was
    // typed, the password is cut out of it.
    auto failed = [&](std::string why) {
        if (credentials && !credentials->password.empty()) {
            for (auto at = why.find(credentials->password); at != std::string::npos;
                 at = why.find(credentials->password, at))
                why.replace(at, credentials->password.size(), "***");
        }
        return RemoteError{RemoteError::OpenFailed{std::move(why)}};
    };

    ChildStart start = gio_command("mount", url);
    start.with_input = true;
    auto child = ChildProcess::start(start);
    if (!child) return failed(child.error().display_text());
    const auto deadline = Clock::now() + limits.mount;
    auto stop = [&] {
        child->kill_and_reap();
        child->input().reset();
    };

    core::MountCredentials answers{.credentials = credentials};
    std::string line;
    std::string errors;
    while (child->output()) {
        pollfd streams[2] = {{.fd = child->output().get(), .events = POLLIN, .revents = 0},
                             {.fd = child->error().get(), .events = POLLIN, .revents = 0}};
        const int timeout = poll_timeout(deadline);
        if (timeout == 0 || (::poll(streams, 2, timeout) == 0 && poll_timeout(deadline) == 0)) {
            stop();
            return failed(std::string(gio_timeout_text));
        }
        if (streams[1].revents != 0) read_error_text(child->error(), errors);
        if (streams[0].revents == 0) continue;
        if (!read_some(child->output(), line, output_read_size)) break;
        keep_last_line(line);
        const auto prompt = core::gio_mount_prompt_kind(line);
        if (!prompt) continue;
        line.clear();
        auto answer = core::answer_mount_prompt(answers, *prompt);
        if (!answer) {
            stop();
            return answer.error();
        }
        answer->push_back('\n');
        if (auto written = child->write_input(*answer); !written) {
            stop();
            return failed(written.error().display_text());
        }
    }

    // gio closed its output: it gets no more answers, and has until the
    // deadline to end.
    child->input().reset();
    std::optional<int> status;
    while (!(status = child->wait_until(Clock::now()))) {
        const int timeout = poll_timeout(deadline);
        if (timeout == 0) {
            stop();
            return failed(std::string(gio_timeout_text));
        }
        pollfd waits[2] = {{.fd = child->error().get(), .events = POLLIN, .revents = 0},
                           {.fd = child->exit_fd(), .events = POLLIN, .revents = 0}};
        ::poll(waits, 2, child->exit_fd() >= 0 ? timeout : std::min(timeout, 20));
        if (waits[0].revents != 0) read_error_text(child->error(), errors);
    }
    if (exited_well(*status)) return std::nullopt;
    // What gio wrote before it ended is in the pipe by now.
    for (pollfd waiting{.fd = child->error().get(), .events = POLLIN, .revents = 0};
         child->error() && ::poll(&waiting, 1, 0) > 0; waiting.fd = child->error().get())
        read_error_text(child->error(), errors);
    return failed(core::gio_failure_text(base::utf8_lossy(errors)));
}

} // namespace

ChildStart gio_command(std::string_view subcommand, std::string_view argument) {
    return ChildStart{.argv = {"gio", std::string(subcommand), std::string(argument)},
                      .environment = {"LC_ALL=C.UTF-8", "LANGUAGE=C"}};
}

std::optional<std::string> gio_local_path(std::string_view url, const GioLimits& limits) {
    const auto run = run_captured(gio_command("info", url), Clock::now() + limits.info);
    if (!run || !run->status || !exited_well(*run->status)) return std::nullopt;
    return core::local_path_from_gio_info(base::utf8_lossy(run->output));
}

std::expected<std::vector<std::string>, RemoteError>
mount_remote(const core::RemoteServer& server, const std::optional<core::Credentials>& credentials,
             const GioLimits& limits) {
    if (server.scheme == "smb" && server.path.empty()) return std::unexpected(RemoteError{RemoteError::InvalidAddress{}});
    const std::string url = core::gio_mount_url(server);
    const auto error = converse(url, credentials, limits);
    if (auto local = gio_local_path(url, limits)) return std::vector<std::string>{std::move(*local)};
    if (error) return std::unexpected(*error);
    return std::vector<std::string>{};
}

core::MountResult mount_and_locate(const core::RemoteServer& server,
                                   const std::optional<core::Credentials>& credentials, const GioLimits& limits) {
    const auto deadline = Clock::now() + limits.mount;
    auto mounted = mount_remote(server, credentials, limits);
    if (!mounted) return std::unexpected(std::move(mounted.error()));
    core::MountOutcome outcome{.folders = std::vector<std::string>{}};
    for (auto& path : *mounted) {
        const std::optional<struct stat> st = folder_once_shown(path, deadline);
        if (!st) continue;
        if (outcome.folders->empty()) outcome.device = static_cast<std::uint64_t>(st->st_dev);
        outcome.folders->push_back(std::move(path));
    }
    return outcome;
}

std::expected<void, base::OsError> eject_mount(std::string_view path, const GioLimits& limits) {
    std::string_view bare = path;
    while (!bare.empty() && (bare.back() == '/' || bare.back() == '\\')) bare.remove_suffix(1);
    if (bare.empty() || bare.find("..") != std::string_view::npos || !can_eject(path))
        return std::unexpected(core::text_error(base::ErrorKind::InvalidInput, core::text::location_cannot_be_ejected));
    const ChildStart start{.argv = {"gio", "mount", "-u", std::string(path)}};
    const auto run = run_captured(start, Clock::now() + limits.unmount);
    if (!run) return std::unexpected(run.error());
    if (!run->status) return std::unexpected(base::OsError::with_message(base::ErrorKind::Other, gio_timeout_text));
    if (!exited_well(*run->status))
        return std::unexpected(
            base::OsError::with_message(base::ErrorKind::Other, core::gio_failure_text(base::utf8_lossy(run->error))));
    return {};
}

} // namespace vorna::platform
