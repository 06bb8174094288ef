#include "core/fs/read_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/fs/c_path.h"

namespace vorna::core {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

FsResult<DirPtr> open_folder(std::string_view folder) {
    auto path = c_path(folder);
    if (!path) return std::unexpected(path.error());
    const int fd = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_os_fail();
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int e = errno;
        ::close(fd);
        return os_fail(e);
    }
    return DirPtr(dir);
}

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

} // namespace

// The entry's kind from the listing, or examined when the listing leaves it
// untyped; none when the entry vanished meanwhile.
FsResult<std::optional<FsItemKind>> kind_of_dirent(int dir_fd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return FsItemKind::Other;
    case DT_DIR: return FsItemKind::Folder;
    case DT_REG: return FsItemKind::File;
    case DT_LNK: return FsItemKind::Link;
    default: break;
    }
    struct stat st{};
    if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return last_os_fail();
    }
    return kind_from_mode(st.st_mode);
}

FsResult<std::vector<FsEntry>> read_dir_entries(std::string_view folder, const std::vector<std::string>& left_out) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    const int dir_fd = ::dirfd(dir->get());
    std::vector<FsEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir->get());
        if (entry == nullptr) {
            if (errno != 0) return last_os_fail();
            break;
        }
        const std::string_view name(entry->d_name);
        if (is_dot_name(name)) continue;
        if (!left_out.empty() && std::find(left_out.begin(), left_out.end(), name) != left_out.end()) continue;
        struct stat st{};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // vanished while listing
            return last_os_fail();
        }
        FsItemKind kind;
        switch (entry->d_type) {
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: kind = FsItemKind::Other; break;
        case DT_DIR: kind = FsItemKind::Folder; break;
        case DT_REG: kind = FsItemKind::File; break;
        case DT_LNK: kind = FsItemKind::Link; break;
        default: kind = kind_from_mode(st.st_mode); break; // the metadata just read tells
        }
        entries.push_back(FsEntry{
            .size = kind == FsItemKind::File ? std::optional<std::uint64_t>(st.st_size) : std::nullopt,
            .modified = epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
            .name = lossy_utf8(name),
            .kind = kind,
        });
    }
    return entries;
}

FsResult<std::vector<RawDirEntry>> read_dir_raw_entries(std::string_view folder) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    const int dir_fd = ::dirfd(dir->get());
    std::vector<RawDirEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir->get());
        if (entry == nullptr) {
            if (errno != 0) return last_os_fail();
            return entries;
        }
        if (is_dot_name(entry->d_name)) continue;
        auto kind = kind_of_dirent(dir_fd, *entry);
        if (!kind) return std::unexpected(kind.error());
        if (*kind) entries.push_back(RawDirEntry{entry->d_name, **kind});
    }
}

FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir->get());
        if (entry == nullptr) {
            if (errno != 0) return last_os_fail();
            return names;
        }
        if (!is_dot_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
}

} // namespace vorna::core
