#include "linux/platform/pipe_read.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "linux/event_loop/ping.h"

namespace kelv::linux_platform {
namespace {

// Whole units, then the fraction without trailing zeros.
std::string units_text(std::uint64_t nanos, std::uint64_t unit, const char* suffix) {
    std::string text = std::to_string(nanos / unit);
    if (auto rest = nanos % unit; rest != 0) {
        std::string fraction = std::to_string(rest);
        fraction.insert(0, std::to_string(unit).size() - 1 - fraction.size(), '0');
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text + suffix;
}

} // namespace

std::string duration_text(std::chrono::nanoseconds duration) {
    const auto nanos = static_cast<std::uint64_t>(duration.count() < 0 ? 0 : duration.count());
    if (nanos >= 1'000'000'000) {
        return units_text(nanos, 1'000'000'000, "s");
    }
    if (nanos >= 1'000'000) {
        return units_text(nanos, 1'000'000, "ms");
    }
    if (nanos >= 1'000) {
        return units_text(nanos, 1'000, "µs");
    }
    return std::to_string(nanos) + "ns";
}

std::expected<std::vector<std::uint8_t>, std::string> read_pipe_with_timeout(vorna::base::UniqueFd fd,
                                                                             std::chrono::milliseconds timeout) {
    int non_blocking = 1;
    if (::ioctl(fd.get(), FIONBIO, &non_blocking) < 0) {
        return std::unexpected(errno_text(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 8192> buffer;
    for (;;) {
        pollfd ready{.fd = fd.get(), .events = POLLIN, .revents = 0};
        const int count = ::poll(&ready, 1, static_cast<int>(timeout.count()));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno_text(errno));
        }
        if (count == 0) {
            return std::unexpected("timed out waiting for data on pipe after " + duration_text(timeout));
        }
        const auto got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return bytes;
        }
        if (got > 0) {
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return std::unexpected(errno_text(errno));
        }
    }
}

} // namespace kelv::linux_platform
