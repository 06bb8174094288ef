#include "core/thumbnails/ensure_folder.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/fs/c_path.h"

namespace vorna::core {

namespace {

bool is_folder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FsResult<void> make_folders(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    const int error = errno;
    if (error == EEXIST) return is_folder(path) ? FsResult<void>{} : os_fail(EEXIST);
    if (error != ENOENT) return os_fail(error);
    std::string parent = path;
    while (parent.size() > 1 && parent.ends_with('/')) parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0) return os_fail(error);
    parent.resize(slash);
    if (auto made = make_folders(parent); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_folder(path))) return {};
    return last_os_fail();
}

// Set once and never freed, so a reader needs no lock.
std::atomic<const FolderGuard*> installed_guard{nullptr};

} // namespace

FsResult<void> ensure_folder_plainly(std::string_view path) {
    auto text = c_path(path);
    if (!text) return std::unexpected(text.error());
    if (text->empty()) return os_fail(ENOENT);
    return make_folders(*text);
}

FsResult<void> ensure_folder(std::string_view path) {
    if (const FolderGuard* guard = installed_guard.load(std::memory_order_acquire)) {
        if (auto guarded = (*guard)(path)) return std::move(*guarded);
    }
    return ensure_folder_plainly(path);
}

void set_folder_guard(FolderGuard guard) {
    static std::once_flag once;
    std::call_once(once, [&] {
        installed_guard.store(new FolderGuard(std::move(guard)), std::memory_order_release);
    });
}

} // namespace vorna::core
