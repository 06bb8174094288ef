#include "core/fs/beneath_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/fs/c_path.h"

namespace vorna::core {

namespace {

// Cleared the first time the kernel (or a system-call filter) refuses openat2.
std::atomic<bool> kernel_resolves_beneath{true};

bool means_unsupported(int error) { return error == ENOSYS || error == E2BIG || error == EPERM || error == EINVAL; }

} // namespace

FsResult<BeneathParent> walk_to_parent(const CoreOs& os, int dir, std::string_view relative, const BeneathStep& step) {
    auto checked = c_path(relative);
    if (!checked) return std::unexpected(checked.error());
    const std::size_t slash = relative.rfind('/');
    BeneathParent parent{.opened = {}, .start = dir, .leaf = std::string(relative.substr(slash + 1))};
    if (slash == std::string_view::npos) return parent;
    for (std::size_t start = 0; start <= slash;) {
        const std::size_t end = relative.find('/', start);
        const std::string name(relative.substr(start, end - start));
        auto next = os.open_at(parent.fd(), name.c_str(), OpenKind::FolderPathOnly);
        if (!next) return std::unexpected(next.error());
        if (step)
            if (auto passed = step(relative.substr(0, end), next->get()); !passed)
                return std::unexpected(passed.error());
        parent.opened = std::move(*next);
        start = end + 1;
    }
    return parent;
}

FsResult<BeneathParent> open_parent_beneath(const CoreOs& os, int dir, std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos || !kernel_resolves_beneath.load(std::memory_order_relaxed))
        return walk_to_parent(os, dir, relative);
    auto folder = c_path(relative.substr(0, slash));
    if (!folder) return std::unexpected(folder.error());
    auto leaf = c_path(relative.substr(slash + 1));
    if (!leaf) return std::unexpected(leaf.error());
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir, folder->c_str(), &how, sizeof how);
    if (fd < 0) {
        const int error = errno;
        if (!means_unsupported(error)) return os_fail(error);
        kernel_resolves_beneath.store(false, std::memory_order_relaxed);
        return walk_to_parent(os, dir, relative);
    }
    return BeneathParent{.opened = base::UniqueFd(static_cast<int>(fd)), .start = dir, .leaf = std::move(*leaf)};
}

} // namespace vorna::core
