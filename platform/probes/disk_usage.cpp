#include "platform/probes/disk_usage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace vorna::platform {

namespace {

std::optional<struct stat> link_status(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    struct stat st{};
    if (::fstatat(AT_FDCWD, std::string(path).c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        return std::nullopt;
    }
    return st;
}

// st_blocks counts 512-byte units whatever the file system's block size.
std::uint64_t allocated_bytes(const struct stat& st) { return static_cast<std::uint64_t>(st.st_blocks) * 512; }

} // namespace

std::optional<std::uint64_t> LinuxDiskUsageProbe::allocated_size(std::string_view path) const {
    auto st = link_status(path);
    if (!st) return std::nullopt;
    return allocated_bytes(*st);
}

std::optional<std::uint64_t> LinuxDiskUsageProbe::device_of(std::string_view path) const {
    auto st = link_status(path);
    if (!st) return std::nullopt;
    return static_cast<std::uint64_t>(st->st_dev);
}

std::optional<core::ItemUsage> LinuxDiskUsageProbe::usage_of(std::string_view path) const {
    auto st = link_status(path);
    if (!st) return std::nullopt;
    return core::ItemUsage{allocated_bytes(*st), static_cast<std::uint64_t>(st->st_dev),
                           static_cast<std::uint64_t>(st->st_ino), static_cast<std::uint64_t>(st->st_nlink)};
}

} // namespace vorna::platform
