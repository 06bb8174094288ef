#include "linux/event_loop/ping.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelv::linux_platform {
namespace {

void add_to_counter(int fd, std::uint64_t value) {
    // EAGAIN means the counter is saturated, which still wakes the reader.
    [[maybe_unused]] auto written = ::write(fd, &value, sizeof value);
}

} // namespace

struct PingSender::Side {
    std::shared_ptr<vorna::base::UniqueFd> fd;
    ~Side() { add_to_counter(fd->get(), 1); }
};

std::string errno_text(int error) {
    char buffer[256];
    // The GNU variant returns the text (possibly a static one).
    return std::string(::strerror_r(error, buffer, sizeof buffer)) + " (os error " +
           std::to_string(error) + ")";
}

void PingSender::ping() const { add_to_counter(side_->fd->get(), 2); }

std::expected<std::uint64_t, std::string> PingReceiver::read() const {
    std::uint64_t value = 0;
    for (;;) {
        auto count = ::read(fd_->get(), &value, sizeof value);
        if (count == static_cast<ssize_t>(sizeof value)) {
            return value;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            return 0;
        }
        return std::unexpected(errno_text(count < 0 ? errno : EIO));
    }
}

void PingReceiver::ping_self() const { add_to_counter(fd_->get(), 2); }

std::expected<std::pair<PingSender, PingReceiver>, std::string> make_ping() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        return std::unexpected(errno_text(errno));
    }
    auto shared = std::make_shared<vorna::base::UniqueFd>(fd);
    auto side = std::make_shared<PingSender::Side>(shared);
    return std::pair{PingSender(std::move(side)), PingReceiver(std::move(shared))};
}

} // namespace kelv::linux_platform
