#include "platform/core_os/linux_core_os.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include "core/fs/kept_attributes.h"
#include "base/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

namespace vorna::platform {

using core::ErrorKind;
using core::FsError;

namespace {

// A name or path as a C string; an interior NUL byte fails with the given text.
FsResult<std::string> c_text(const std::string& text, core::TextId nul_text) {
    if (text.find('\0') != std::string::npos) return core::text_fail(ErrorKind::InvalidInput, nul_text);
    return text;
}

FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FsResult<base::UniqueFd> open_fd(int dir, const char* name, int flags, mode_t mode = 0) {
    const int fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
    if (fd < 0) return core::last_os_fail();
    return base::UniqueFd(fd);
}

FsResult<struct stat> lstat_at(int dir, const char* name) {
    struct stat st{};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return core::last_os_fail();
    return st;
}

ChildEntry child_entry_of(const struct stat& st, const std::string& name) {
    const auto modified = core::epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return ChildEntry{.is_file = S_ISREG(st.st_mode),
                      .size = static_cast<std::uint64_t>(st.st_size),
                      .modified_present = modified.has_value(),
                      .modified = modified.value_or(0),
                      .name = base::utf8_lossy(name),
                      .kind = core::kind_from_mode(st.st_mode)};
}

} // namespace

FsResult<struct stat> stat_of_fd(int fd) {
    struct statx sx{};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0) {
        struct stat st{};
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_mode = sx.stx_mode;
        st.st_nlink = sx.stx_nlink;
        st.st_uid = sx.stx_uid;
        st.st_gid = sx.stx_gid;
        st.st_size = static_cast<off_t>(sx.stx_size);
        st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
        st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
        st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
        return st;
    }
    if (errno != ENOSYS) return core::last_os_fail();
    struct stat st{};
    if (::fstat(fd, &st) != 0) return core::last_os_fail();
    return st;
}

namespace {

// Calls each(entry) for every entry of the folder but "." and "..", from
// its start.
template <typename Each> FsResult<void> each_folder_entry(int fd, Each each) {
    // The copy shares the reading position with the caller's descriptor; it
    // is close-on-exec from the start, so no child started meanwhile inherits it.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return core::last_os_fail();
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int e = errno;
        ::close(copy);
        return core::os_fail(e);
    }
    ::rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        each(*entry, name);
    }
    const int e = errno;
    ::closedir(dir);
    if (e != 0) return core::os_fail(e);
    return {};
}

std::optional<core::FsItemKind> listed_kind(unsigned char type) {
    switch (type) {
    case DT_UNKNOWN: return std::nullopt;
    case DT_REG: return core::FsItemKind::File;
    case DT_DIR: return core::FsItemKind::Folder;
    case DT_LNK: return core::FsItemKind::Link;
    default: return core::FsItemKind::Other;
    }
}

} // namespace

FsResult<std::vector<std::string>> list_folder_names(int fd) {
    std::vector<std::string> names;
    auto listed = each_folder_entry(fd, [&](const dirent&, std::string_view name) { names.emplace_back(name); });
    if (!listed) return std::unexpected(listed.error());
    return names;
}

FsResult<std::vector<core::ListedName>> LinuxCoreOs::list_fd_kinds(int fd) const {
    std::vector<core::ListedName> names;
    auto listed = each_folder_entry(fd, [&](const dirent& entry, std::string_view name) {
        names.push_back(core::ListedName{std::string(name), listed_kind(entry.d_type)});
    });
    if (!listed) return std::unexpected(listed.error());
    return names;
}

FsResult<FsItemKind> LinuxCoreOs::kind_of_fd(int fd) const {
    auto st = stat_of_fd(fd);
    if (!st) return std::unexpected(st.error());
    return core::kind_from_mode(st->st_mode);
}

FsResult<FileIdentity> LinuxCoreOs::identity_of_fd(int fd) const {
    auto st = stat_of_fd(fd);
    if (!st) return std::unexpected(st.error());
    return identity_of(*st);
}

FsResult<base::UniqueFd> LinuxCoreOs::open_path(const std::string& path) const {
    auto c = c_text(path, core::text::path_has_nul);
    if (!c) return std::unexpected(c.error());
    return open_fd(AT_FDCWD, c->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

FsResult<base::UniqueFd> LinuxCoreOs::open_dir_at(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    return open_fd(dir, c->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

FsResult<base::UniqueFd> LinuxCoreOs::open_file_at(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    return open_fd(dir, c->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
}

FsResult<std::string> LinuxCoreOs::read_link_at(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(dir, c->c_str(), buffer.data(), buffer.size());
        if (got < 0) return core::last_os_fail();
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

FsResult<std::vector<std::string>> LinuxCoreOs::list_fd(int fd) const { return list_folder_names(fd); }

FsResult<EntryMetadata> LinuxCoreOs::stat_at(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    struct statx sx{};
    if (::statx(dir, c->c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        EntryMetadata m;
        if (sx.stx_mask & STATX_BTIME) m.created = core::epoch_seconds(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        m.modified = core::epoch_seconds(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        m.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        m.inode = sx.stx_ino;
        m.size = sx.stx_size;
        m.kind = core::kind_from_mode(sx.stx_mode);
        return m;
    }
    if (errno != ENOSYS) return core::last_os_fail();
    auto st = lstat_at(dir, c->c_str());
    if (!st) return std::unexpected(st.error());
    return EntryMetadata{.modified = core::epoch_seconds(st->st_mtim.tv_sec, st->st_mtim.tv_nsec),
                         .device = static_cast<std::uint64_t>(st->st_dev),
                         .inode = static_cast<std::uint64_t>(st->st_ino),
                         .size = static_cast<std::uint64_t>(st->st_size),
                         .kind = core::kind_from_mode(st->st_mode)};
}

FsResult<base::UniqueFd> LinuxCoreOs::open_dir_path(const std::string& path) const {
    auto c = c_text(path, core::text::path_has_nul);
    if (!c) return std::unexpected(c.error());
    return open_fd(AT_FDCWD, c->c_str(), O_RDONLY | O_DIRECTORY);
}

FsResult<std::string> LinuxCoreOs::path_of_fd(int fd) const {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (got < 0) return core::last_os_fail();
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

FsResult<std::vector<ChildEntry>> LinuxCoreOs::list_fd_entries(int fd) const {
    auto names = list_fd(fd);
    if (!names) return std::unexpected(names.error());
    return stat_children(fd, *names);
}

namespace {

// A folder opened path-only where the kernel allows it, with its identity.
FsResult<FolderHandle> open_folder_path_only(int dir, const char* name) {
    auto fd = open_fd(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!fd && fd.error().code == EINVAL) fd = open_fd(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!fd) return std::unexpected(fd.error());
    auto st = stat_of_fd(fd->get());
    if (!st) return std::unexpected(st.error());
    return FolderHandle{.identity = identity_of(*st), .fd = std::move(*fd)};
}

} // namespace

FsResult<FolderHandle> LinuxCoreOs::open_folder_handle(const std::string& path) const {
    auto c = c_text(path, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    return open_folder_path_only(AT_FDCWD, c->c_str());
}

FsResult<ChildOrLink> LinuxCoreOs::open_child_checked(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    auto st = lstat_at(dir, c->c_str());
    if (!st) return std::unexpected(st.error());
    switch (core::kind_from_mode(st->st_mode)) {
    case FsItemKind::Folder: {
        auto handle = open_folder_path_only(dir, c->c_str());
        if (!handle) return std::unexpected(handle.error());
        return ChildOrLink(std::move(*handle));
    }
    case FsItemKind::Link: {
        auto target = read_link_at(dir, name);
        if (!target) return std::unexpected(target.error());
        return ChildOrLink(core::LinkTarget{std::move(*target)});
    }
    default: return core::fs_fail(FsError::bare(ErrorKind::NotADirectory));
    }
}

FsResult<std::optional<FileIdentity>> LinuxCoreOs::identity_at(int dir, const std::string& name) const {
    auto c = c_text(name, core::text::unusable_name);
    if (!c) return std::unexpected(c.error());
    auto st = lstat_at(dir, c->c_str());
    if (!st) return std::unexpected(st.error());
    switch (core::kind_from_mode(st->st_mode)) {
    case FsItemKind::Folder: return std::optional<FileIdentity>(identity_of(*st));
    case FsItemKind::Link: return std::optional<FileIdentity>();
    default: return core::fs_fail(FsError::bare(ErrorKind::NotADirectory));
    }
}

FsResult<base::UniqueFd> LinuxCoreOs::dup_dir(FolderHandle handle) const {
    return open_fd(handle.fd.get(), ".", O_RDONLY | O_DIRECTORY);
}

FsResult<std::vector<ChildEntry>> LinuxCoreOs::stat_children(int dir, const std::vector<std::string>& names) const {
    std::vector<ChildEntry> entries;
    entries.reserve(names.size());
    for (const auto& name : names)
        if (name.find('\0') != std::string::npos)
            return core::text_fail(ErrorKind::InvalidInput, core::text::unusable_name);
    for (const auto& name : names) {
        struct stat st{};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // vanished since it was listed
            return core::last_os_fail();
        }
        entries.push_back(child_entry_of(st, name));
    }
    return entries;
}

FsResult<struct stat> LinuxCoreOs::copy_data(int source, int target) const {
    // The times as they were before this read may have moved the access time.
    auto before = stat_of_fd(source);
    if (!before) return std::unexpected(before.error());
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return core::last_os_fail();
        }
        if (got == 0) break;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(target, buffer.data() + done, static_cast<std::size_t>(got) - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                return core::last_os_fail();
            }
            if (put == 0) return core::text_fail(ErrorKind::WriteZero, core::text::write_incomplete);
            done += static_cast<std::size_t>(put);
        }
    }
    if (auto kept = core::copy_kept_modes(source, *before, target); !kept) return std::unexpected(kept.error());
    return *before;
}

FsResult<void> LinuxCoreOs::copy_attributes(int source, int target) const {
    auto st = stat_of_fd(source);
    if (!st) return std::unexpected(st.error());
    return core::copy_kept_attributes(source, *st, target);
}

FsResult<bool> LinuxCoreOs::same_mode_and_xattrs(int a, int b) const { return core::same_kept_attributes(a, b); }

FsResult<bool> LinuxCoreOs::same_xattrs(int a, int b) const { return core::same_kept_xattrs(a, b); }

FsResult<base::UniqueFd> LinuxCoreOs::open_path_checked(const std::string& path) const {
    auto c = c_text(path, core::text::path_has_nul);
    if (!c) return std::unexpected(c.error());
    auto fd = open_fd(AT_FDCWD, c->c_str(), O_PATH | O_DIRECTORY);
    if (!fd && fd.error().code == EINVAL) fd = open_fd(AT_FDCWD, c->c_str(), O_RDONLY | O_DIRECTORY);
    return fd;
}

FsResult<base::UniqueFd> LinuxCoreOs::open_at(int dir, const char* name, OpenKind kind) const {
    switch (kind) {
    case OpenKind::Folder: return open_fd(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    case OpenKind::FolderPathOnly: return open_fd(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    case OpenKind::ReadFile: return open_fd(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    case OpenKind::CreateFile: return open_fd(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    }
    return core::os_fail(EINVAL);
}

FsResult<std::pair<FsItemKind, FileIdentity>> LinuxCoreOs::kind_at(int dir, const char* name) const {
    auto st = lstat_at(dir, name);
    if (!st) return std::unexpected(st.error());
    return std::pair{core::kind_from_mode(st->st_mode), identity_of(*st)};
}

FsResult<void> LinuxCoreOs::mkdir_at(int dir, const char* name, std::uint32_t mode) const {
    if (::mkdirat(dir, name, mode) != 0) return core::last_os_fail();
    return {};
}

FsResult<void> LinuxCoreOs::unlink_at(int dir, const char* name, bool remove_folder) const {
    if (::unlinkat(dir, name, remove_folder ? AT_REMOVEDIR : 0) != 0) return core::last_os_fail();
    return {};
}

FsResult<void> LinuxCoreOs::set_mode_verified(int dir, const char* name, std::uint32_t mode,
                                              std::optional<FileIdentity> expected) const {
    auto fd = open_fd(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!fd) return std::unexpected(fd.error());
    auto st = stat_of_fd(fd->get());
    if (!st) return std::unexpected(st.error());
    if (expected && identity_of(*st) != *expected)
        return core::text_fail(ErrorKind::Other, core::text::item_changed_after_check);
    // A path-only descriptor cannot be changed with fchmod; its /proc entry can.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd->get());
    while (::chmod(proc.c_str(), mode) != 0)
        if (errno != EINTR) return core::last_os_fail();
    return {};
}

std::optional<double> LinuxCoreOs::earliest_change_time(int dir) const {
    struct statfs info{};
    if (::fstatfs(dir, &info) != 0) return std::nullopt;
    // The kernel stamps these file systems' changes from its own coarse clock.
    // FAT and exFAT keep no status-change time (the kernel shows the modified
    // time, which a program may set back after writing), so they are not here.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xef53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683e: // Btrfs
    case 0xf2f52010: // F2FS
    case 0x01021994: // tmpfs
    case 0x858458f6: // ramfs
    case 0x794c7630: // overlay
        break;
    default: return std::nullopt;
    }
    struct timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return std::nullopt;
    // A margin for the precision cut and for a clock slewed meanwhile.
    constexpr double margin = 3.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - margin;
}

bool LinuxCoreOs::fs_type(int fd) const {
    struct statfs info{};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44:     // FAT
    case 0x2011bab0: // exFAT
    case 0x5346544e: // NTFS
    case 0x65735546: // FUSE
        return true;
    default: return false;
    }
}

std::uint32_t LinuxCoreOs::effective_uid() const { return ::geteuid(); }

FsResult<void> LinuxCoreOs::rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                      bool no_replace) const {
    constexpr unsigned rename_noreplace = 1;
    // Called directly: the kernel call exists on systems whose C library lacks the wrapper.
    const long rc = no_replace ? ::syscall(SYS_renameat2, from_dir, from, to_dir, to, rename_noreplace)
                               : ::renameat(from_dir, from, to_dir, to);
    if (rc != 0) return core::last_os_fail();
    return {};
}

} // namespace vorna::platform
