#include "linux/platform/client_sources.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kelv::linux_platform {

Instant next_refresh_deadline(Instant deadline, std::chrono::nanoseconds interval, Instant now) {
    if (interval <= std::chrono::nanoseconds::zero()) {
        return now;
    }
    auto next = deadline + interval;
    if (next < now) {
        // Whole intervals that fit before now, then one more.
        const auto missed = (now - next) / interval;
        next += interval * missed;
        if (next < now) {
            next += interval;
        }
    }
    return next;
}

std::chrono::nanoseconds key_repeat_interval(std::uint32_t rate) {
    if (rate < 2) {
        return std::chrono::seconds(1);
    }
    return std::chrono::nanoseconds(1'000'000'000 / rate);
}

namespace {

// A reader that closes its end early must not end the program: SIGPIPE is
// held back for this write, and one it raised is taken off the thread.
ssize_t write_without_sigpipe(int fd, const std::uint8_t* data, std::size_t size) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const bool was_pending = [] {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGPIPE) == 1;
    }();
    const auto written = ::write(fd, data, size);
    const int saved = errno;
    if (written < 0 && saved == EPIPE && !was_pending) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return written;
}

} // namespace

PostAction on_clipboard_writable(ClipboardWriteSource& source) {
    while (true) {
        const std::size_t rest = source.data.size() - source.written;
        const auto n = write_without_sigpipe(source.pipe.get(), source.data.data() + source.written, rest);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A full pipe waits for the next wake-up; any other error ends the paste.
            return errno == EAGAIN || errno == EWOULDBLOCK ? PostAction::keep : PostAction::remove;
        }
        source.written += static_cast<std::size_t>(n);
        if (source.written == source.data.size()) {
            return PostAction::remove;
        }
    }
}

std::expected<RegistrationToken, std::string> insert_clipboard_write_source(const LoopHandle& loop,
                                                                            vorna::base::UniqueFd pipe,
                                                                            std::vector<std::uint8_t> data) {
    const int fd = pipe.get();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        return std::unexpected(errno_text(errno));
    }
    return loop.insert_fd(fd, EPOLLOUT,
                          [source = ClipboardWriteSource{std::move(pipe), std::move(data), 0}](
                              std::uint32_t) mutable -> std::expected<PostAction, std::string> {
                              return on_clipboard_writable(source);
                          });
}

} // namespace kelv::linux_platform
