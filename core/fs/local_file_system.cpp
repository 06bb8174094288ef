#include "core/fs/local_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/fs/c_path.h"
#include "core/fs/copy_tree.h"
#include "core/fs/file_compare.h"
#include "core/fs/outside_roots.h"
#include "core/fs/read_dir.h"
#include "core/fs/rename.h"
#include "core/fs/work_folder.h"
#include "core/fs/xattrs.h"

namespace vorna::core {

FsResult<EntryMetadata> DiskFileSystem::link_status(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    return os_->stat_at(AT_FDCWD, *c);
}

FsResult<FsItemKind> DiskFileSystem::item_kind(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->kind;
}

bool DiskFileSystem::exists(std::string_view path) const { return link_status(path).has_value(); }

FsResult<std::string> DiskFileSystem::fingerprint(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->fingerprint();
}

FsResult<void> DiskFileSystem::rename(std::string_view from, std::string_view to) const {
    return rename_no_replace(*os_, from, to);
}

FsResult<void> DiskFileSystem::copy_tree(std::string_view from, std::string_view to) const {
    return core::copy_tree(*os_, from, to);
}

FsResult<std::vector<FsEntry>> DiskFileSystem::read_dir(std::string_view folder) const {
    return read_dir_entries(folder);
}

FsResult<std::optional<std::vector<FsEntry>>>
DiskFileSystem::read_dir_outside_roots(const std::vector<std::string>& roots, std::string_view folder) const {
    return list_folder_outside_roots(*os_, roots, folder, {});
}

FsResult<std::optional<std::vector<FsEntry>>>
DiskFileSystem::read_dir_filtered(const std::vector<std::string>& roots, std::string_view folder,
                                  const std::vector<std::string>& left_out) const {
    if (!roots.empty()) return list_folder_outside_roots(*os_, roots, folder, left_out);
    auto entries = read_dir_entries(folder, left_out);
    if (!entries) return std::unexpected(entries.error());
    return std::optional<std::vector<FsEntry>>(std::move(*entries));
}

FsResult<std::string> DiskFileSystem::canonicalize(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    char* resolved = ::realpath(c->c_str(), nullptr);
    if (resolved == nullptr) return last_os_fail();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::set<std::string> DiskFileSystem::read_dir_names(std::string_view folder) const {
    auto names = read_dir_raw_names(folder);
    if (!names) return {};
    std::set<std::string> result;
    for (const auto& name : *names) result.insert(lossy_utf8(name));
    return result;
}

FsResult<bool> DiskFileSystem::same_tree(std::string_view a, std::string_view b) const {
    auto ma = link_status(a);
    if (!ma) return std::unexpected(ma.error());
    auto mb = link_status(b);
    if (!mb) return std::unexpected(mb.error());
    if (ma->kind != mb->kind) return false;
    if (ma->kind == FsItemKind::File) {
        if (ma->size != mb->size) return false;
        auto same = files_same_content(a, b);
        if (!same || !*same) return same;
        return same_xattrs(a, b);
    }
    if (ma->kind != FsItemKind::Folder) return false; // links and others never count as copies

    auto la = read_dir(a);
    if (!la) return std::unexpected(la.error());
    auto lb = read_dir(b);
    if (!lb) return std::unexpected(lb.error());
    auto by_name = [](const FsEntry& x, const FsEntry& y) { return x.name < y.name; };
    std::sort(la->begin(), la->end(), by_name);
    std::sort(lb->begin(), lb->end(), by_name);
    if (la->size() != lb->size()) return false;
    auto modes = same_mode_and_xattrs(a, b);
    if (!modes || !*modes) return modes;
    for (std::size_t i = 0; i < la->size(); ++i) {
        const FsEntry& x = (*la)[i];
        const FsEntry& y = (*lb)[i];
        if (x.name != y.name || x.kind != y.kind || x.size != y.size) return false;
        const std::string child_a = join_child(a, x.name), child_b = join_child(b, y.name);
        // The listing has just read both files' kind and size: only their contents remain.
        if (x.kind == FsItemKind::File) {
            auto same = files_same_content(child_a, child_b);
            if (same && *same) same = same_xattrs(child_a, child_b);
            if (!same || !*same) return same;
            continue;
        }
        auto equal = same_tree(child_a, child_b);
        if (!equal || !*equal) return equal;
    }
    return true;
}

FsResult<std::uint64_t> DiskFileSystem::size_of(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return m->size;
}

FsResult<std::string> DiskFileSystem::create_work_dir(std::string_view parent) const {
    return core::create_work_dir(parent);
}

FsResult<void> DiskFileSystem::remove_dir(std::string_view path) const {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    if (::rmdir(c->c_str()) != 0) return last_os_fail();
    return {};
}

FsResult<DirHandle> DiskFileSystem::open_dir(std::string_view path) const {
    return DirHandle::open(*os_, std::string(path));
}

FsResult<std::string> DiskFileSystem::identity(std::string_view path) const {
    auto m = link_status(path);
    if (!m) return std::unexpected(m.error());
    return std::to_string(m->device) + ":" + std::to_string(m->inode);
}

} // namespace vorna::core
