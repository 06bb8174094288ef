#include "platform/desktop/watched_program.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "core/naming/white_space.h"

namespace vorna::platform {

namespace {

// Without a process descriptor the end is looked for this often.
constexpr int exit_check_slice_ms = 50;

// Whether a read would not block: bytes wait, or the writers have gone.
bool ready_to_read(int fd) {
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

void keep(std::string& kept, std::string_view piece) {
    if (kept.size() < watched_error_output_limit) kept.append(piece.substr(0, watched_error_output_limit - kept.size()));
}

void watch(ChildProcess child, ProgramEnded ended) {
    base::UniqueFd& error = child.error();
    std::string kept;
    std::optional<int> status;
    while (!status) {
        pollfd watched[2]{};
        nfds_t count = 0;
        const int exit_fd = child.exit_fd();
        if (error) watched[count++] = {.fd = error.get(), .events = POLLIN, .revents = 0};
        if (exit_fd >= 0) watched[count++] = {.fd = exit_fd, .events = POLLIN, .revents = 0};
        if (count == 0 || exit_fd < 0) {
            ::poll(watched, count, exit_check_slice_ms);
        } else {
            ::poll(watched, count, -1);
        }
        if (error && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            std::string piece;
            if (read_some(error, piece, 4096)) keep(kept, piece);
        }
        status = child.wait_until(std::chrono::steady_clock::now());
    }
    // What it wrote waits in the pipe; programs it started may hold the pipe
    // open for as long as they run, so the report waits for nothing more.
    for (std::string piece; error && ready_to_read(error.get()); piece.clear()) {
        if (read_some(error, piece, 4096)) keep(kept, piece);
    }
    ended(ProgramEnd{.wait_status = *status < 0 ? std::nullopt : status,
                     .error_output = core::trim_white_space(base::utf8_lossy(kept))});
    ended = nullptr;
    // Those programs' standard error is still this pipe: closing it would
    // kill them at their first warning, so it is read until the last of them
    // lets go, and what they write is dropped.
    for (std::string piece; error && read_some(error, piece, 4096); piece.clear()) {
    }
}

} // namespace

std::expected<void, base::OsError> watch_program(ChildProcess child, ProgramEnded ended) {
    try {
        std::thread([child = std::move(child), ended = std::move(ended)]() mutable {
            watch(std::move(child), std::move(ended));
        }).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(base::OsError::os(error.code().value()));
    }
    return {};
}

std::string last_line(std::string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find_last_of('\n');
        const std::string_view line = newline == std::string_view::npos ? text : text.substr(newline + 1);
        const std::string trimmed = core::trim_white_space(line);
        if (!trimmed.empty()) return trimmed;
        if (newline == std::string_view::npos) break;
        text = text.substr(0, newline);
    }
    return {};
}

} // namespace vorna::platform
