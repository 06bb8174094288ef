#include "core/fs/dir_handle.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

#include "core/fs/c_path.h"
#include "core/fs/file_compare.h"
#include "core/fs/read_dir.h"
#include "core/fs/rename.h"
#include "base/utf8.h"

namespace vorna::core {

FsError item_changed_error() { return text_error(ErrorKind::Other, text::item_changed_after_check); }

FsResult<void> check_child_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != name.npos)
        return text_fail(ErrorKind::InvalidInput, text::unusable_name);
    return {};
}

FsResult<DirHandle> DirHandle::open(const CoreOs& os, std::string path) {
    auto fd = os.open_path(path);
    if (!fd) return std::unexpected(fd.error());
    auto identity = os.identity_of_fd(fd->get());
    if (!identity) return std::unexpected(identity.error());
    return DirHandle(std::move(path), os, *identity, std::move(*fd));
}

FsResult<DirHandle> DirHandle::from_fd(const CoreOs& os, base::UniqueFd fd, std::string path) {
    auto identity = os.identity_of_fd(fd.get());
    if (!identity) return std::unexpected(identity.error());
    auto kind = os.kind_of_fd(fd.get());
    if (!kind) return std::unexpected(kind.error());
    if (*kind != FsItemKind::Folder) return fs_fail(FsError::bare(ErrorKind::NotADirectory));
    return DirHandle(std::move(path), os, *identity, std::move(fd));
}

FsResult<DirHandle> DirHandle::open_child_dir(std::string_view name) const {
    auto checked = check_child_name(name);
    if (!checked) return std::unexpected(checked.error());
    auto fd = os_->open_dir_at(fd_.get(), std::string(name));
    if (!fd) return std::unexpected(fd.error());
    auto identity = os_->identity_of_fd(fd->get());
    if (!identity) return std::unexpected(identity.error());
    return DirHandle(join_child(path_, name), *os_, *identity, std::move(*fd));
}

FsResult<OpenedFile> DirHandle::open_child_file(std::string_view name) const {
    auto checked = check_child_name(name);
    if (!checked) return std::unexpected(checked.error());
    auto fd = os_->open_file_at(fd_.get(), std::string(name));
    if (!fd) return std::unexpected(fd.error());
    auto kind = os_->kind_of_fd(fd->get());
    if (!kind) return std::unexpected(kind.error());
    if (*kind != FsItemKind::File) return text_fail(ErrorKind::InvalidInput, text::not_a_regular_file);
    auto identity = os_->identity_of_fd(fd->get());
    if (!identity) return std::unexpected(identity.error());
    return OpenedFile{std::move(*fd), *identity};
}

FsResult<ChildMetadata> DirHandle::child_metadata(std::string_view name) const {
    auto checked = check_child_name(name);
    if (!checked) return std::unexpected(checked.error());
    return os_->stat_at(fd_.get(), std::string(name));
}

FsResult<ChildMetadata> DirHandle::metadata() const { return open_item_metadata(fd_.get()); }

FsResult<ChildMetadata> open_item_metadata(int fd) {
    std::optional<double> changed;
    return open_item_metadata(fd, changed);
}

FsResult<ChildMetadata> open_item_metadata(int fd, std::optional<double>& changed) {
    // The item itself, read through its own descriptor.
    struct statx sx{};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        changed = (sx.stx_mask & STATX_CTIME) ? epoch_seconds(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec) : std::nullopt;
        ChildMetadata m;
        if (sx.stx_mask & STATX_BTIME) m.created = epoch_seconds(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        m.modified = epoch_seconds(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        m.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        m.inode = sx.stx_ino;
        m.size = sx.stx_size;
        m.kind = kind_from_mode(sx.stx_mode);
        return m;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) return last_os_fail();
    changed = epoch_seconds(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    return ChildMetadata{.modified = epoch_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                         .device = static_cast<std::uint64_t>(st.st_dev),
                         .inode = static_cast<std::uint64_t>(st.st_ino),
                         .size = static_cast<std::uint64_t>(st.st_size),
                         .kind = kind_from_mode(st.st_mode)};
}

namespace {

FsResult<void> add_to_manifest(const DirHandle& handle, std::string_view name, const std::string& relative,
                               TreeManifest& manifest) {
    auto m = handle.child_metadata(name);
    if (!m) return std::unexpected(m.error());
    manifest.emplace_back(relative, m->fingerprint());
    if (m->kind != FsItemKind::Folder) return {};
    auto child = handle.open_child_dir(name);
    if (!child) return std::unexpected(child.error());
    if (child->identity() != m->identity()) return fs_fail(item_changed_error());
    auto names = handle.os().list_fd(child->fd());
    if (!names) return std::unexpected(names.error());
    std::sort(names->begin(), names->end());
    for (const auto& raw : *names) {
        auto added = add_to_manifest(*child, raw, relative + "/" + base::utf8_lossy(raw), manifest);
        if (!added) return added;
    }
    return {};
}

} // namespace

FsResult<TreeManifest> DirHandle::tree_manifest(std::string_view name) const {
    TreeManifest manifest;
    auto built = add_to_manifest(*this, name, "", manifest);
    if (!built) return std::unexpected(built.error());
    return manifest;
}

FsResult<bool> same_tree_as_child(std::string_view path, const DirHandle& handle, std::string_view name) {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    struct stat st{};
    if (::lstat(c->c_str(), &st) != 0) return last_os_fail();
    auto m = handle.child_metadata(name);
    if (!m) return std::unexpected(m.error());
    const FsItemKind kind = kind_from_mode(st.st_mode);
    if (kind != m->kind) return false;
    const CoreOs& os = handle.os();

    if (kind == FsItemKind::Folder) {
        auto child = handle.open_child_dir(name);
        if (!child) return std::unexpected(child.error());
        if (child->identity() != m->identity()) return fs_fail(item_changed_error());
        auto source = os.open_path(*c);
        if (!source) return std::unexpected(source.error());
        auto same = os.same_mode_and_xattrs(source->get(), child->fd());
        if (!same) return same;
        if (!*same) return false;
        auto source_names = os.list_fd(source->get());
        if (!source_names) return std::unexpected(source_names.error());
        auto child_names = os.list_fd(child->fd());
        if (!child_names) return std::unexpected(child_names.error());
        std::sort(source_names->begin(), source_names->end());
        std::sort(child_names->begin(), child_names->end());
        if (*source_names != *child_names) return false;
        for (const auto& entry : *source_names) {
            auto equal = same_tree_as_child(join_child(*c, entry), *child, entry);
            if (!equal || !*equal) return equal;
        }
        return true;
    }
    if (kind == FsItemKind::File) {
        auto copy = handle.open_child_file(name);
        if (!copy) return std::unexpected(copy.error());
        if (copy->identity != m->identity()) return fs_fail(item_changed_error());
        base::UniqueFd source(::open(c->c_str(), O_RDONLY | O_CLOEXEC));
        if (!source.valid()) return last_os_fail();
        struct stat sa{}, sb{};
        if (::fstat(source.get(), &sa) != 0 || ::fstat(copy->fd.get(), &sb) != 0) return last_os_fail();
        if (sa.st_size != sb.st_size) return false;
        auto same = os.same_xattrs(source.get(), copy->fd.get());
        if (!same || !*same) return same;
        return fds_same_content(source.get(), copy->fd.get());
    }
    return false; // a link is never taken as equal
}

std::optional<FileIdentity> staged_entry_identity(const OpenedWorkDir& work, std::string_view name) {
    if (name.find('\0') != name.npos || work.os == nullptr) return std::nullopt;
    auto holder = work.os->kind_at(work.parent.get(), work.name.c_str());
    if (!holder || holder->second != work.identity) return std::nullopt;
    auto entry = work.os->kind_at(work.work.get(), std::string(name).c_str());
    if (!entry) return std::nullopt;
    return entry->second;
}

FsResult<bool> staged_tree_matches_source(const OpenedWorkDir& work, std::string_view source, std::string_view name) {
    base::UniqueFd copy(::fcntl(work.work.get(), F_DUPFD_CLOEXEC, 3));
    if (!copy.valid()) return last_os_fail();
    auto identity = work.os->identity_of_fd(copy.get());
    if (!identity) return std::unexpected(identity.error());
    auto kind = work.os->kind_of_fd(copy.get());
    if (!kind) return std::unexpected(kind.error());
    if (*kind != FsItemKind::Folder) return fs_fail(FsError::bare(ErrorKind::NotADirectory));
    if (*identity != work.identity) return fs_fail(item_changed_error());
    auto handle = DirHandle::from_fd(*work.os, std::move(copy), "");
    if (!handle) return std::unexpected(handle.error());
    return same_tree_as_child(source, *handle, name);
}

FsResult<void> publish_from_work_dir(const CoreOs& os, int destination, int work, std::string_view name,
                                     std::string_view target_name) {
    if (name.find('\0') != name.npos || target_name.find('\0') != target_name.npos)
        return text_fail(ErrorKind::InvalidInput, text::path_has_nul);
    return renameat_no_replace(os, work, std::string(name), destination, std::string(target_name));
}

FsResult<base::UniqueFd> open_at_raw(int dir, std::string_view name, int flags) {
    if (name.find('\0') != name.npos) return text_fail(ErrorKind::InvalidInput, text::name_has_nul);
    const int fd = ::openat(dir, std::string(name).c_str(), flags | O_CLOEXEC);
    if (fd < 0) return last_os_fail();
    return base::UniqueFd(fd);
}

} // namespace vorna::core
