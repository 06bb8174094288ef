#include "platform/core_os/item_status.h"

#include <sys/stat.h>

#include <cerrno>

#include <string>

namespace vorna::platform {

std::optional<ItemStatus> followed_item_status(std::string_view path) {
    struct stat info {};
    if (::stat(std::string(path).c_str(), &info) != 0) return std::nullopt;
    return ItemStatus{.kind = core::kind_from_mode(info.st_mode),
                      .permission_bits = static_cast<std::uint32_t>(info.st_mode & 07777),
                      .size = static_cast<std::uint64_t>(info.st_size),
                      .modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

bool followed_item_missing(std::string_view path) {
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace vorna::platform
