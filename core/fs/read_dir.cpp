#include "core/fs/read_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "core/fs/c_path.h"
#include "core/fs/unique_fd.h"

namespace vorna::core {

namespace {

// A folder is read in 256 KiB batches of kernel records: one system call
// per several thousand entries rather than one per few dozen.
constexpr std::size_t batch_bytes = 256 * 1024;

// One record of getdents64 (linux/dirent.h), read in place.
struct KernelDirent {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1]; // NUL-terminated, padded to the record's length
};

struct RawName {
    const char* name;
    unsigned char type; // DT_*
};

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

// Calls visit(folder descriptor, entry) for each entry but "." and "..", in
// the kernel's order, until a call fails.
template <typename Visit>
FsResult<void> for_each_dirent(std::string_view folder, Visit visit) {
    auto path = c_path(folder);
    if (!path) return std::unexpected(path.error());
    UniqueFd dir(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return last_os_fail();
    // Not value-initialised: the kernel writes what is read.
    const std::unique_ptr<char[]> buffer(new char[batch_bytes]);
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir.get(), buffer.get(), batch_bytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (got == 0) return {};
        for (long at = 0; at < got;) {
            const auto* record = reinterpret_cast<const KernelDirent*>(buffer.get() + at);
            at += record->length;
            if (is_dot_name(record->name)) continue;
            if (auto visited = visit(dir.get(), RawName{record->name, record->type}); !visited) return visited;
        }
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
    auto listed = for_each_dirent(folder, [&](int dir_fd, RawName entry) -> FsResult<void> {
        const std::string_view name(entry.name);
        if (!left_out.empty() && std::find(left_out.begin(), left_out.end(), name) != left_out.end()) return {};
        // Only what a listing shows, read relative to the open folder: no
        // path walk per entry and no fields the file system must work out.
        struct statx st{};
        if (::statx(dir_fd, entry.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME,
                    &st) != 0) {
            if (errno == ENOENT) return {}; // vanished while listing
            return last_os_fail();
        }
        // Untyped by the listing: the metadata just read tells.
        const FsItemKind kind = kind_of_dirent_type(entry.type).value_or(kind_from_mode(st.stx_mode));
        entries.push_back(FsEntry{
            .size = kind == FsItemKind::File ? std::optional<std::uint64_t>(st.stx_size) : std::nullopt,
            .modified = epoch_seconds(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec),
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
    auto listed = for_each_dirent(folder, [&](int dir_fd, RawName entry) -> FsResult<void> {
        if (auto kind = kind_of_dirent_type(entry.type)) {
            entries.push_back(RawDirEntry{entry.name, *kind});
            return {};
        }
        struct statx st{};
        if (::statx(dir_fd, entry.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0) {
            if (errno == ENOENT) return {}; // vanished while listing
            return last_os_fail();
        }
        entries.push_back(RawDirEntry{entry.name, kind_from_mode(st.stx_mode)});
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<void> visit_dir_entries(std::string_view folder,
                                 const std::function<FsResult<void>(int dir_fd, const char* name)>& visit) {
    return for_each_dirent(folder, [&](int dir_fd, RawName entry) { return visit(dir_fd, entry.name); });
}

FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder) {
    std::vector<std::string> names;
    auto listed = for_each_dirent(folder, [&](int, RawName entry) -> FsResult<void> {
        names.emplace_back(entry.name);
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return names;
}

} // namespace vorna::core
