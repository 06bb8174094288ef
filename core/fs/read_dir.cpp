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

// Calls visit(folder descriptor, entry) for each entry but "." and "..", in
// the kernel's order, until a call fails.
template <typename Visit>
FsResult<void> for_each_dirent(std::string_view folder, Visit visit) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    const int dir_fd = ::dirfd(dir->get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir->get());
        if (entry == nullptr) {
            if (errno != 0) return last_os_fail();
            return {};
        }
        if (is_dot_name(entry->d_name)) continue;
        if (auto visited = visit(dir_fd, *entry); !visited) return visited;
    }
}

// The kind the listing gives, when it gives one.
std::optional<FsItemKind> kind_of_dirent_type(unsigned char type) {
    switch (type) {
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return FsItemKind::Other;
    case DT_DIR: return FsItemKind::Folder;
    case DT_REG: return FsItemKind::File;
    case DT_LNK: return FsItemKind::Link;
    default: return std::nullopt;
    }
}

} // namespace

FsResult<std::vector<FsEntry>> read_dir_entries(std::string_view folder, const std::vector<std::string>& left_out) {
    std::vector<FsEntry> entries;
    auto listed = for_each_dirent(folder, [&](int dir_fd, const dirent& entry) -> FsResult<void> {
        const std::string_view name(entry.d_name);
        if (!left_out.empty() && std::find(left_out.begin(), left_out.end(), name) != left_out.end()) return {};
        struct stat st{};
        if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return {}; // vanished while listing
            return last_os_fail();
        }
        // Untyped by the listing: the metadata just read tells.
        const FsItemKind kind = kind_of_dirent_type(entry.d_type).value_or(kind_from_mode(st.st_mode));
        entries.push_back(FsEntry{
            .size = kind == FsItemKind::File ? std::optional<std::uint64_t>(st.st_size) : std::nullopt,
            .modified = epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
            .name = lossy_utf8(name),
            .kind = kind,
        });
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<std::vector<RawDirEntry>> read_dir_raw_entries(std::string_view folder) {
    std::vector<RawDirEntry> entries;
    auto listed = for_each_dirent(folder, [&](int dir_fd, const dirent& entry) -> FsResult<void> {
        if (auto kind = kind_of_dirent_type(entry.d_type)) {
            entries.push_back(RawDirEntry{entry.d_name, *kind});
            return {};
        }
        struct stat st{};
        if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return {}; // vanished while listing
            return last_os_fail();
        }
        entries.push_back(RawDirEntry{entry.d_name, kind_from_mode(st.st_mode)});
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<void> visit_dir_entries(std::string_view folder,
                                 const std::function<FsResult<void>(int dir_fd, const char* name)>& visit) {
    return for_each_dirent(folder, [&](int dir_fd, const dirent& entry) { return visit(dir_fd, entry.d_name); });
}

FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder) {
    std::vector<std::string> names;
    auto listed = for_each_dirent(folder, [&](int, const dirent& entry) -> FsResult<void> {
        names.emplace_back(entry.d_name);
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return names;
}

} // namespace vorna::core
