#include "linux/platform/pipe_read.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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
                                                                             const PipeReadLimits& limits) {
    int non_blocking = 1;
    if (::ioctl(fd.get(), FIONBIO, &non_blocking) < 0) {
        return std::unexpected(errno_text(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> buffer;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(limits.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::unexpected("timed out waiting for data on pipe after " + duration_text(limits.timeout));
        }
        pollfd ready{.fd = fd.get(), .events = POLLIN, .revents = 0};
        const int count = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (count < 0 && errno != EINTR) {
            return std::unexpected(errno_text(errno));
        }
        if (count <= 0) {
            continue;
        }
        const auto got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return std::unexpected(errno_text(errno));
        }
        if (bytes.size() + static_cast<std::size_t>(got) > limits.cap) {
            return std::unexpected("more than " + std::to_string(limits.cap >> 20) + " MiB of data on pipe");
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
}

} // namespace kelv::linux_platform
