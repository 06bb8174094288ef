#include "platform/trash/trash_browser.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/parallel_items.h"
#include "core/fs/rename.h"
#include "core/path/path.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/core_os/safe_delete.h"
#include "platform/trash/trash_folders.h"
#include "platform/trash/trash_info.h"
#include "platform/trash/trash_origins.h"

namespace vorna::platform {

namespace {

using core::FsError;
using core::FsResult;

std::unexpected<FsError> other(core::TextId row) {
    return core::text_fail(core::ErrorKind::Other, row);
}

std::optional<struct stat> lstat_at(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

// The file name of an origin: its last component, "." components after it
// left out; none for a path that ends in ".." or is the root, so that such a
// record lists the item under its own name.
std::string_view origin_file_name(std::string_view origin) {
    for (;;) {
        while (origin.ends_with('/')) origin.remove_suffix(1);
        if (!origin.ends_with("/.")) break;
        origin.remove_suffix(2);
    }
    const std::string_view name = core::path_file_name(origin);
    return name == ".." || name == "." ? std::string_view() : name;
}

TrashEntry entry_of(const TrashDir& dir, int files, int info, const std::string& name) {
    TrashEntry entry;
    entry.path = core::join_path(dir.files, name);
    const auto st = lstat_at(files, name);
    if (info >= 0) {
        if (auto record = read_trash_info_at(info, name)) {
            if (auto value = trash_info_value(*record, "Path")) entry.original_path = trash_origin_from_value(*value, dir.top);
            if (auto value = trash_info_value(*record, "DeletionDate")) entry.deleted_at = trash_deletion_time(*value);
        }
    }
    if (!entry.deleted_at && st) entry.deleted_at = static_cast<double>(st->st_ctim.tv_sec);
    const std::string_view origin_name = entry.original_path ? origin_file_name(*entry.original_path) : "";
    entry.name = origin_name.empty() ? name : base::utf8_lossy(origin_name);
    if (st) entry.identity = trash_identity(*st);
    return entry;
}

base::UniqueFd open_folder(const std::string& path) {
    return base::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Drops the info record of the item `name` of a trash folder; a record that
// cannot be removed stays, which the listing tolerates.
void remove_info_record(const TrashDir& dir, std::string_view name) {
    std::vector<TrashStep> steps = dir.steps;
    steps.back() = TrashStep{"info", StepRule::Owned};
    auto info = open_trash_steps(dir.base, steps);
    if (!info) return;
    const std::string record = std::string(name) + std::string(trash_info_suffix);
    if (record.find('\0') == std::string::npos) (void)::unlinkat(info->get(), record.c_str(), 0);
}

// The components of a path, empty ones left out.
std::vector<std::string_view> path_parts(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        if (end > 0) parts.push_back(path.substr(0, end));
        path.remove_prefix(std::min(path.size(), end + 1));
    }
    return parts;
}

// Opens, one level at a time, the folder an item goes back into, making the
// missing levels (mode 0777 before the umask). A volume's levels are opened
// from its top without following any link: the record is anyone's to write,
// and checking the path first and then acting by path would let a link
// swapped in between lead the item off the volume. The home trash's origins
// are the user's own paths, whose links are followed as any path's are.
FsResult<base::UniqueFd> open_origin_folder(const std::optional<std::string>& top,
                                            const std::vector<std::string_view>& levels) {
    const std::string start = top.value_or("/");
    base::UniqueFd folder(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return core::last_os_fail();
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? O_NOFOLLOW : 0);
    for (const std::string_view level : levels) {
        const std::string name(level);
        base::UniqueFd next(::openat(folder.get(), name.c_str(), flags));
        if (!next.valid() && errno == ENOENT) {
            if (::mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return core::last_os_fail();
            next = base::UniqueFd(::openat(folder.get(), name.c_str(), flags));
        }
        if (!next.valid()) {
            if (top && (errno == ELOOP || errno == ENOTDIR)) return other(core::text::trash_origin_unknown);
            return core::last_os_fail();
        }
        folder = std::move(next);
    }
    return folder;
}

} // namespace

std::string trash_identity(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) +
           "." + std::to_string(st.st_ctim.tv_nsec);
}

TrashBrowser::TrashBrowser() : volumes_([] { return removable_mount_points(); }) {}

FsResult<std::vector<TrashEntry>> TrashBrowser::list() const {
    std::vector<TrashEntry> entries;
    for (const TrashDir& dir : find_trash_dirs(volumes_())) {
        base::UniqueFd files = open_folder(dir.files);
        if (files.get() < 0) {
            if (!dir.top && errno != ENOENT) return core::last_os_fail();
            continue;
        }
        auto names = list_folder_names(files.get());
        if (!names) {
            if (!dir.top && !core::is_not_found_error(names.error())) return std::unexpected(names.error());
            continue;
        }
        if (!base::is_valid_utf8(dir.files)) continue;
        const base::UniqueFd info = open_folder(dir.info);
        std::erase_if(*names, [](const std::string& name) {
            return !base::is_valid_utf8(name) || name == ".DS_Store" || name == ".localized";
        });
        // Each item costs a status and an info file read; several in flight
        // let the kernel overlap them on a large trash.
        const std::size_t first = entries.size();
        entries.resize(first + names->size());
        (void)core::check_items_in_parallel(names->size(), core::parallel_worker_count(names->size()),
                                            [&](unsigned, std::size_t index) -> FsResult<bool> {
                                                entries[first + index] =
                                                    entry_of(dir, files.get(), info.get(), (*names)[index]);
                                                return true;
                                            });
    }
    return entries;
}

FsResult<void> restore_trash_item(const TrashDir& dir, const TrashEntry& entry) {
    if (!dir.holds_item(entry.path)) return other(core::text::not_a_trash_item);
    const std::string name(core::path_file_name(entry.path));
    if (name.empty() || name == "." || name == "..") return other(core::text::not_a_trash_item);
    if (!entry.original_path) return other(core::text::trash_origin_unknown);
    const std::string& origin = *entry.original_path;
    // The origin came from a record anyone who can write to the volume may
    // have planted: it has to lie on that volume.
    if (!origin_within_trash_volume(origin, dir.top)) return other(core::text::trash_origin_unknown);
    if (origin.find('\0') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::unexpected(nul_in_path_error());
    }
    std::vector<std::string_view> levels =
        path_parts(dir.top ? std::string_view(origin).substr(std::min(origin.size(), dir.top->size())) : origin);
    // The volume's top itself, or an origin ending in "." or "..", names a
    // folder that is always there.
    if (levels.empty() || levels.back() == "." || levels.back() == "..") {
        return core::text_fail(core::ErrorKind::AlreadyExists, core::text::target_exists);
    }
    const std::string leaf(levels.back());
    levels.pop_back();
    auto files = open_trash_steps(dir.base, dir.steps);
    if (!files) return std::unexpected(files.error());
    auto folder = open_origin_folder(dir.top, levels);
    if (!folder) return std::unexpected(folder.error());
    if (auto moved = core::renameat_no_replace(trash_core_os(), files->get(), name, folder->get(), leaf); !moved) {
        // The taken place is said in the words the user reads for it.
        if (moved.error().kind == core::ErrorKind::AlreadyExists)
            return core::text_fail(core::ErrorKind::AlreadyExists, core::text::target_exists);
        return moved;
    }
    remove_info_record(dir, name);
    (void)forget_trash_origin(entry.path);
    return {};
}

FsResult<void> TrashBrowser::restore(const TrashEntry& entry) const {
    const auto dir = trash_dir_of_item(entry.path, volumes_());
    if (!dir) return other(core::text::not_a_trash_item);
    return restore_trash_item(*dir, entry);
}

FsResult<void> TrashBrowser::delete_permanently(const TrashEntry& entry) const {
    const auto dir = trash_dir_of_item(entry.path, volumes_());
    if (!dir) return other(core::text::not_a_trash_item);
    if (!entry.identity || entry.identity->empty()) return other(core::text::trash_item_changed);
    const std::string_view name = core::path_file_name(entry.path);
    if (name.empty() || name != core::path_last_component(entry.path) || name == "." || name == "..") {
        return other(core::text::not_a_trash_item);
    }
    const std::string leaf(name);
    if (leaf.find('\0') != std::string::npos) {
        return core::text_fail(core::ErrorKind::InvalidInput, core::text::path_has_nul);
    }
    auto files = open_trash_steps(dir->base, dir->steps);
    if (!files) return std::unexpected(files.error());
    const std::string& expected = *entry.identity;
    auto outcome = safe_delete_at(files->get(), leaf.c_str(), 0,
                                  [&](std::uint64_t, const struct stat& st) { return trash_identity(st) == expected; });
    if (!outcome) return std::unexpected(outcome.error());
    switch (*outcome) {
    case DeleteOutcome::Deleted:
        remove_info_record(*dir, leaf);
        (void)forget_trash_origin(entry.path);
        return {};
    case DeleteOutcome::Gone: return {};
    case DeleteOutcome::Changed: return other(core::text::trash_item_changed);
    }
    return {};
}

} // namespace vorna::platform
