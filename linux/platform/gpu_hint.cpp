#include "linux/platform/gpu_hint.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/hex_digits.h"
#include "base/unique_fd.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    vorna::base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    for (;;) {
        const auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) {
            return text;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::uint32_t> read_id(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    return text ? parse_sysfs_hex_id(*text) : std::nullopt;
}

} // namespace

std::optional<std::uint32_t> parse_sysfs_hex_id(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() >= 2 && text.starts_with("0x")) {
        text.remove_prefix(2);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = vorna::base::hex_digit_value(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xffff'ffffu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<GpuIds> gpu_ids_from_device_number(std::uint64_t device_number, const std::filesystem::path& sys) {
    // The C library's split of a 64-bit device number.
    const auto major =
        static_cast<std::uint32_t>(((device_number >> 32) & 0xffff'f000u) | ((device_number >> 8) & 0xfffu));
    const auto minor = static_cast<std::uint32_t>(((device_number >> 12) & 0xffff'ff00u) | (device_number & 0xffu));
    const auto folder = sys / "dev" / "char" / fmt::format("{}:{}", major, minor) / "device";
    const auto vendor = read_id(folder / "vendor");
    if (!vendor) {
        return std::nullopt;
    }
    const auto device = read_id(folder / "device");
    if (!device) {
        return std::nullopt;
    }
    log(LogLevel::info, platform_log_target,
        fmt::format("Compositor GPU hint: vendor={:#06x}, device={:#06x} (from dev {}:{})", *vendor, *device, major,
                    minor));
    return GpuIds{*vendor, *device};
}

} // namespace kelv::linux_platform
