#include "content/indexer/scan_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/unique_fd.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"

namespace vorna::content {
namespace {

struct Child {
    std::string name;
    struct stat status;
};

// The folder's entries in name order, read through one descriptor opened
// without following a link; none when it cannot be read.
std::optional<std::vector<Child>> read_children(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Child> children;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        Child child{.name = std::string(name), .status = {}};
        if (::fstatat(::dirfd(dir), entry->d_name, &child.status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        children.push_back(std::move(child));
    }
    ::closedir(dir);
    std::ranges::sort(children, {}, &Child::name);
    return children;
}

} // namespace

bool path_within_any(std::string_view path, std::span<const std::string> folders) {
    return std::ranges::any_of(folders, [&](const std::string& folder) { return core::path_within(path, folder); });
}

ScanWalkResult walk_scan_folder(std::string_view folder, const ScanWalkSetup& setup, const WalkVisitor& visitor) {
    ScanWalkResult result;
    const auto stop_requested = [&] { return setup.cancel && setup.cancel->load(); };
    // Folders left out on purpose are judged before they are listed.
    const auto left_out = [&](const std::string& path, std::string_view name) {
        if (!setup.include_hidden && name.starts_with('.')) return true;
        if (path_within_any(path, setup.excluded_folders)) return true;
        if (setup.rules && setup.rules->is_excluded(setup.root, path)) return true;
        return setup.refuse_folder && setup.refuse_folder(path);
    };
    const auto is_mount = [&](const std::string& path) {
        return std::ranges::any_of(setup.skip_mounts, [&](const std::string& mount) {
            return core::mount_prefix_match(path, mount).has_value();
        });
    };

    std::vector<std::string> pending{std::string(folder)};
    while (!pending.empty()) {
        if (stop_requested()) {
            result.cancelled = true;
            return result;
        }
        const std::string current = std::move(pending.back());
        pending.pop_back();
        auto children = read_children(current);
        if (!children) {
            result.messages.push_back(std::string(unreadable_folder_message) + current + ")");
            result.unseen.push_back(current);
            continue;
        }
        std::vector<std::string> subfolders;
        for (Child& child : *children) {
            WalkEntry entry;
            entry.path = core::join_path(current, child.name);
            entry.name = std::string_view(entry.path).substr(entry.path.size() - child.name.size());
            entry.kind = core::kind_from_mode(child.status.st_mode);
            if (entry.kind == core::FsItemKind::Folder) {
                if (is_mount(entry.path)) {
                    result.unseen.push_back(entry.path);
                    continue;
                }
                if (left_out(entry.path, entry.name)) {
                    result.excluded.push_back(entry.path);
                    continue;
                }
                subfolders.push_back(entry.path);
            } else {
                if (!setup.include_hidden && entry.name.starts_with('.')) continue;
                if (setup.rules && setup.rules->is_excluded(setup.root, entry.path)) continue;
                entry.size = static_cast<std::uint64_t>(child.status.st_size);
                entry.modified = core::epoch_seconds(child.status.st_mtim.tv_sec, child.status.st_mtim.tv_nsec);
            }
            if (!visitor(entry)) {
                result.cancelled = stop_requested();
                return result;
            }
        }
        // Depth first in name order: the first sub-folder is taken next.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    return result;
}

} // namespace vorna::content
