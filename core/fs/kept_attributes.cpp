#include "core/fs/kept_attributes.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/fs/desktop_bridge.h"
#include "core/fs/mount_lines.h"
#include "core/fs/xattrs.h"

namespace vorna::core {

namespace {

constexpr unsigned long fuse_magic = 0x65735546;

// Repeats a call that an interrupt cut short.
template <typename Call>
int retried(Call call) {
    int rc = 0;
    do rc = call();
    while (rc != 0 && errno == EINTR);
    return rc;
}

// False when the target's file system cannot hold user attributes at all.
bool holds_xattrs(int fd) { return ::flistxattr(fd, nullptr, 0) >= 0 || !attribute_not_kept(errno); }

// False when the target's file system refuses to set a mode: asked to keep
// the mode it has, it changes nothing else.
bool holds_mode(int fd, const struct stat& st) {
    return retried([&] { return ::fchmod(fd, st.st_mode & 07777); }) == 0 || !attribute_not_kept(errno);
}

// Whether the entry `name` of the folder `dir` lies on a FUSE file system (a
// plain name lies on its folder's); none when that could not be read.
std::optional<bool> on_fuse(int dir, const char* name) {
    struct statfs info{};
    if (dir != AT_FDCWD && std::strchr(name, '/') == nullptr) {
        if (::fstatfs(dir, &info) != 0) return std::nullopt;
    } else {
        const base::UniqueFd entry(::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.valid() || ::fstatfs(entry.get(), &info) != 0) return std::nullopt;
    }
    return static_cast<unsigned long>(info.f_type) == fuse_magic;
}

} // namespace

bool attribute_not_kept(int error) { return error == EOPNOTSUPP || error == ENOTSUP || error == EPERM || error == ENOSYS; }

bool reports_no_mode(int fd, const struct stat& st) {
    if ((st.st_mode & 07777) != 0700) return false;
    struct statfs info{};
    if (::fstatfs(fd, &info) != 0 || static_cast<unsigned long>(info.f_type) != fuse_magic) return false;
    std::string path(4096, '\0');
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t got = ::readlink(link.c_str(), path.data(), path.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= path.size()) return false;
    path.resize(static_cast<std::size_t>(got));
    auto table = read_mount_table_text();
    if (!table) return false;
    return mount_type_at(*table, path) == desktop_bridge_type;
}

FsResult<void> copy_kept_attributes(int source, const struct stat& source_stat, int target) {
    if (auto kept = copy_kept_modes(source, source_stat, target); !kept) return kept;
    const struct timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
    if (retried([&] { return ::futimens(target, times); }) != 0 && !attribute_not_kept(errno)) return last_os_fail();
    return {};
}

namespace {

// A refusal to keep an attribute passes, and is noted where asked.
FsResult<void> kept_or_refused(int rc, bool* refused) {
    if (rc == 0) return {};
    if (!attribute_not_kept(errno)) return last_os_fail();
    if (refused != nullptr) *refused = true;
    return {};
}

} // namespace

FsResult<void> close_keeping_times(base::UniqueFd target, int dir, const char* name, const struct stat& source_stat,
                                   KeptRefusals* refused) {
    if (::close(target.release()) != 0 && errno != EINTR) return last_os_fail();
    if (refused != nullptr && refused->times) return {};
    bool* times_refused = refused != nullptr ? &refused->times : nullptr;
    const struct timespec times[2] = {source_stat.st_atim, source_stat.st_mtim};
    if (const int rc = retried([&] { return ::utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW); }); rc != 0)
        return kept_or_refused(rc, times_refused);
    const std::optional<bool> fuse = refused != nullptr && refused->on_fuse ? refused->on_fuse : on_fuse(dir, name);
    if (refused != nullptr) refused->on_fuse = fuse;
    if (!fuse.value_or(false)) return {};
    // The kernel tells a FUSE server that a file was closed only after
    // close() has returned, so the desktop's bridge may still hold the
    // written file open on the share, and the share dates it when that
    // handle closes, after the times above. Opening the file for reading
    // makes the bridge close its written handle before the open returns;
    // the times set after that stay. A copy its owner may not read (kept
    // from a source the user reads as one of its group) keeps the times above.
    const base::UniqueFd again(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!again.valid()) return errno == EACCES || attribute_not_kept(errno) ? FsResult<void>{} : last_os_fail();
    return kept_or_refused(retried([&] { return ::futimens(again.get(), times); }), times_refused);
}

FsResult<void> copy_kept_modes(int source, const struct stat& source_stat, int target, KeptRefusals* refused) {
    auto list = read_user_xattrs_of(source);
    if (!list) return std::unexpected(list.error());
    for (const auto& [name, value] : *list) {
        if (refused != nullptr && refused->xattrs) break;
        auto kept = kept_or_refused(::fsetxattr(target, name.c_str(), value.data(), value.size(), 0),
                                    refused != nullptr ? &refused->xattrs : nullptr);
        if (!kept) return kept;
    }
    if ((refused != nullptr && refused->modes) || reports_no_mode(source, source_stat)) return {};
    return kept_or_refused(retried([&] { return ::fchmod(target, source_stat.st_mode & 07777); }),
                           refused != nullptr ? &refused->modes : nullptr);
}

FsResult<bool> same_kept_xattrs(int source, int target) {
    auto la = read_user_xattrs_of(source);
    if (!la) return std::unexpected(la.error());
    auto lb = read_user_xattrs_of(target);
    if (!lb) return std::unexpected(lb.error());
    return *la == *lb || !holds_xattrs(target);
}

FsResult<bool> same_kept_attributes(int source, int target) {
    struct stat sa{}, sb{};
    if (::fstat(source, &sa) != 0 || ::fstat(target, &sb) != 0) return last_os_fail();
    if (((sa.st_mode ^ sb.st_mode) & 07777) != 0 && !reports_no_mode(source, sa) && holds_mode(target, sb))
        return false;
    return same_kept_xattrs(source, target);
}

} // namespace vorna::core
