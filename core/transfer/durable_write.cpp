#include "core/transfer/durable_write.h"
#include "core/text/text_ids.h"

#include "core/fs/write_all.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fs/c_path.h"
#include "base/unique_fd.h"

namespace vorna::core {

// Creates the folder and its missing parents; each new name is made durable
// in its parent, so a record written into the folder cannot outlive it.
FsResult<void> create_folders_durably(const std::string& path) {
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            const std::string parent = split_last_component(prefix).first;
            sync_dir(parent.empty() ? "." : parent);
            continue;
        }
        if (errno != EEXIST) return last_os_fail();
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return last_os_fail();
    if (!S_ISDIR(st.st_mode)) return os_fail(ENOTDIR);
    return {};
}

namespace {

// fsync of every file and folder of a tree, links not followed, so that what
// a record is about to vouch for survives a power cut.
FsResult<void> sync_tree_at(int dir, const char* name) {
    struct stat st{};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return last_os_fail();
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {}; // a link's bytes go with its folder
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    const int fd = ::openat(dir, name, flags);
    if (fd < 0) return last_os_fail();
    if (!S_ISDIR(st.st_mode)) {
        base::UniqueFd file(fd);
        return fsync_retrying(file.get());
    }
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return last_os_fail();
    }
    FsResult<void> result;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view child = entry->d_name;
        if (child == "." || child == "..") continue;
        result = sync_tree_at(::dirfd(folder), entry->d_name);
        if (!result) break;
    }
    if (result) result = fsync_retrying(::dirfd(folder));
    ::closedir(folder);
    return result;
}

} // namespace

FsResult<void> sync_tree(const std::string& path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    struct stat st{};
    if (::fstatat(AT_FDCWD, c->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_os_fail();
    if (!S_ISDIR(st.st_mode)) return sync_tree_at(AT_FDCWD, c->c_str());
    // A folder may hold thousands of files: one flush of its file system costs
    // about what a single fsync does, where one fsync per file costs a disk
    // round trip each. syncfs reports write-back errors, so nothing is vouched
    // for that did not reach the disk.
    base::UniqueFd folder(::open(c->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_DIRECTORY));
    if (folder.get() < 0) return last_os_fail();
    while (::syncfs(folder.get()) != 0) {
        if (errno != EINTR) return last_os_fail();
    }
    return {};
}


} // namespace vorna::core
