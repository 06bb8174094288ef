#include "platform/desktop/preview_folders.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace {

std::filesystem::path preview_parent() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        std::error_code error;
        if (std::filesystem::is_directory(runtime, error)) return runtime;
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') return cache;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".cache";
}

} // namespace

std::expected<std::filesystem::path, base::OsError> make_preview_folder() {
    const std::filesystem::path parent = preview_parent();
    std::error_code made;
    std::filesystem::create_directories(parent, made);
    FolderResult<std::filesystem::path> folder =
        make_unique_private_folder(parent, std::string(preview_folder_prefix) + "-" + std::to_string(::getpid()));
    if (!folder) return std::unexpected(folder.error().error);
    return std::move(*folder);
}

void remove_preview_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void strip_execute_bits(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    (void)::chmod(file.c_str(), info.st_mode & 0666);
}

} // namespace vorna::platform
