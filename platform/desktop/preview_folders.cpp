#include "platform/desktop/preview_folders.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
    std::string pattern = (parent / ("vorna-preview-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp makes it 0700 and never reuses a name that exists.
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(base::OsError::last_os());
    return std::filesystem::path(pattern);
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
