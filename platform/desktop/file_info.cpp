#include "platform/desktop/file_info.h"

#include <sys/stat.h>

#include "core/path/path.h"

namespace vorna::platform {

std::optional<FileInfo> file_info_of_path(std::string_view path) {
    struct stat metadata {};
    if (::stat(std::string(path).c_str(), &metadata) != 0) return std::nullopt;
    FileInfo info;
    if (S_ISREG(metadata.st_mode)) info.size = static_cast<std::uint64_t>(metadata.st_size);
    info.is_folder = S_ISDIR(metadata.st_mode);
    const auto& time = metadata.st_mtim;
    if (time.tv_sec >= 0 && time.tv_nsec >= 0 && time.tv_nsec <= 999'999'999)
        info.modified = static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    info.path = std::string(path);
    info.name = std::string(core::path_last_component(path));
    return info;
}

} // namespace vorna::platform
