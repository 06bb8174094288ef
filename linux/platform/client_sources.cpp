#include "linux/platform/client_sources.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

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

PostAction on_clipboard_writable(ClipboardWriteSource& source) {
    while (true) {
        const std::size_t rest = source.data.size() - source.written;
        const auto n = ::write(source.pipe.get(), source.data.data() + source.written, rest);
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
