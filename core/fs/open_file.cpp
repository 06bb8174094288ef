#include "core/fs/open_file.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/fs/c_path.h"
#include "core/fs/dir_handle.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

constexpr int file_flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;

// The names of a path: empty parts and "." dropped, ".." kept.
std::vector<std::string_view> path_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") names.push_back(part);
        start = end + 1;
    }
    return names;
}

// Keeps the descriptor when it is a regular file; closes it otherwise.
FsResult<OpenRegularFile> accept_regular(base::UniqueFd fd) {
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return last_os_fail();
    if (!S_ISREG(st.st_mode)) return text_fail(ErrorKind::InvalidInput, text::not_a_regular_file);
    OpenRegularFile file{.fd = std::move(fd)};
    file.metadata.modified = epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    file.metadata.device = st.st_dev;
    file.metadata.inode = st.st_ino;
    file.metadata.size = static_cast<std::uint64_t>(st.st_size);
    file.metadata.kind = FsItemKind::File;
    return file;
}

// A folder reached from an open one by name, never through a link.
FsResult<base::UniqueFd> open_folder_step(int dir, std::string_view name) {
    auto next = open_at_raw(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (!next && next.error().code == EINVAL) next = open_at_raw(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!next) return next;
    struct stat st{};
    if (::fstat(next->get(), &st) != 0) return last_os_fail();
    if (!S_ISDIR(st.st_mode)) return os_fail(ENOTDIR);
    return next;
}

FsError not_within() { return text_error(ErrorKind::InvalidInput, text::file_not_within_folder); }
FsError not_regular() { return text_error(ErrorKind::InvalidInput, text::not_a_regular_file); }

} // namespace

FsResult<OpenRegularFile> open_regular_file(std::string_view path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    const int fd = ::open(c->c_str(), file_flags | O_CLOEXEC);
    if (fd < 0) return last_os_fail();
    return accept_regular(base::UniqueFd(fd));
}

FsResult<OpenRegularFile> open_file_within(std::string_view root, std::string_view path) {
    if (!path_key_within(path, root)) return fs_fail(not_within());
    const std::vector<std::string_view> root_names = path_names(root);
    const std::vector<std::string_view> path_parts = path_names(path);
    if (path_parts.size() < root_names.size()) return fs_fail(not_within());
    // A ".." inside the root would make the walk below open another folder
    // than the one the root names, so such a root confines nothing.
    for (std::string_view name : root_names)
        if (name == "..") return fs_fail(not_within());
    std::vector<std::string_view> names = root_names;
    for (std::size_t i = root_names.size(); i < path_parts.size(); ++i) {
        if (path_parts[i] == "..") return fs_fail(not_within());
        names.push_back(path_parts[i]);
    }
    if (names.size() == root_names.size()) return fs_fail(not_regular());
    if (!root.starts_with('/')) return fs_fail(not_regular());

    const int top = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return last_os_fail();
    base::UniqueFd folder(top);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        auto next = open_folder_step(folder.get(), names[i]);
        if (!next) return std::unexpected(next.error());
        folder = std::move(*next);
    }
    auto file = open_at_raw(folder.get(), names.back(), file_flags);
    folder.reset();
    if (!file) return std::unexpected(file.error());
    return accept_regular(std::move(*file));
}

} // namespace vorna::core
