#include "platform/trash/trash_folders.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/utf8.h"
#include "core/path/path.h"
#include "platform/app_env/data_folder.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/mounts/mount_table.h"

namespace vorna::platform {

namespace {

using core::FsError;
using core::FsResult;

std::string uid_text() { return std::to_string(::getuid()); }

std::string join_steps(std::string_view base, const std::vector<TrashStep>& steps) {
    std::string path(base);
    for (const TrashStep& step : steps) path = core::join_path(path, step.name);
    return path;
}

TrashDir make_record(std::string base, std::vector<TrashStep> steps, std::optional<std::string> top) {
    TrashDir dir;
    dir.files = join_steps(base, steps);
    std::vector<TrashStep> to_info = steps;
    to_info.back().name = "info";
    dir.info = join_steps(base, to_info);
    dir.base = std::move(base);
    dir.steps = std::move(steps);
    dir.top = std::move(top);
    return dir;
}

// The components of a path, without empty and "." ones: "/a//b/./c" and
// "/a/b/c" are the same path.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.starts_with('/')) parts.emplace_back("/");
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    return parts;
}

std::optional<struct stat> lstat_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool owned_folder(const std::string& path) {
    const auto st = lstat_of(path);
    return st && S_ISDIR(st->st_mode) && st->st_uid == ::getuid();
}

bool satisfies(const struct stat& st, StepRule rule) {
    switch (rule) {
    case StepRule::Owned: return st.st_uid == ::getuid();
    case StepRule::Sticky: return (st.st_mode & S_ISVTX) != 0;
    case StepRule::Any: return true;
    }
    return false;
}

FsError unchecked() { return core::text_error(core::ErrorKind::Other, core::text::trash_folder_unchecked); }

} // namespace

std::string home_trash_dir() {
    if (auto xdg = env_value("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) return core::join_path(*xdg, "Trash");
    if (auto home = nonempty_env("HOME")) return core::join_path(core::join_path(*home, ".local/share"), "Trash");
    return "/tmp/Trash";
}

std::optional<TrashDir> home_trash_record() { return home_trash_record_at(home_trash_dir()); }

std::optional<TrashDir> home_trash_record_at(std::string_view trash) {
    const auto parent = core::path_parent(trash);
    const std::string_view name = core::path_file_name(trash);
    if (!parent || parent->empty() || name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name)) {
        return std::nullopt;
    }
    return make_record(*parent, {{std::string(name), StepRule::Owned}, {"files", StepRule::Owned}}, std::nullopt);
}

TrashDir shared_volume_trash(std::string_view mount_point) {
    return make_record(std::string(mount_point),
                       {{".Trash", StepRule::Sticky}, {uid_text(), StepRule::Owned}, {"files", StepRule::Owned}},
                       std::string(mount_point));
}

TrashDir per_user_volume_trash(std::string_view mount_point) {
    return make_record(std::string(mount_point), {{".Trash-" + uid_text(), StepRule::Owned}, {"files", StepRule::Owned}},
                       std::string(mount_point));
}

std::vector<std::string> removable_mount_points(std::string_view table) {
    std::vector<std::string> points;
    MountTableLines lines(table);
    while (auto point = next_removable_mount_point(lines)) points.push_back(std::move(*point));
    return points;
}

std::vector<std::string> removable_mount_points() {
    const std::optional<std::string> table = read_mount_table(proc_mounts_path);
    return table ? removable_mount_points(*table) : std::vector<std::string>{};
}

bool TrashDir::is_usable() const {
    const auto trash = core::path_parent(files);
    if (!trash || trash->empty()) return false;
    if (!owned_folder(files) || !owned_folder(*trash) || !owned_folder(info)) return false;
    if (top) {
        const auto above = core::path_parent(*trash);
        if (above && components(*above) == components(core::join_path(*top, ".Trash"))) {
            const auto shared = lstat_of(*above);
            if (!shared || (shared->st_mode & (S_IFMT | S_ISVTX)) != (S_IFDIR | S_ISVTX)) return false;
        }
    }
    return true;
}

std::vector<TrashDir> find_trash_dirs(const std::vector<std::string>& mount_points) {
    std::vector<TrashDir> candidates;
    if (auto home = home_trash_record()) candidates.push_back(std::move(*home));
    for (const std::string& point : mount_points) {
        candidates.push_back(shared_volume_trash(point));
        candidates.push_back(per_user_volume_trash(point));
    }
    std::erase_if(candidates, [](const TrashDir& dir) { return !dir.is_usable(); });
    return candidates;
}

bool within_trash_folder(std::string_view folder, std::string_view home_trash,
                         const std::function<std::vector<std::string>()>& mount_points) {
    const std::vector<std::string_view> parts = components(folder);
    const auto at_or_below = [&](const std::vector<std::string_view>& top) {
        return parts.size() >= top.size() && std::equal(top.begin(), top.end(), parts.begin());
    };
    if (!home_trash.empty() && at_or_below(components(home_trash))) return true;
    // Where a volume's trash folder would begin: ".Trash-UID", or ".Trash" then "UID".
    const std::string uid = uid_text();
    const std::string per_user = ".Trash-" + uid;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == per_user || (parts[i] == ".Trash" && i + 1 < parts.size() && parts[i + 1] == uid))
            starts.push_back(i);
    }
    if (starts.empty()) return false;
    for (const std::string& point : mount_points()) {
        const std::vector<std::string_view> top = components(point);
        if (std::ranges::find(starts, top.size()) != starts.end() && at_or_below(top)) return true;
    }
    return false;
}

bool within_trash_folder(std::string_view folder) {
    return within_trash_folder(folder, home_trash_dir(), [] { return removable_mount_points(); });
}

bool TrashDir::holds_item(std::string_view item) const {
    const auto parent = core::path_parent(item);
    return parent && components(files) == components(*parent);
}

std::optional<TrashDir> trash_dir_of_item(std::string_view item, const std::vector<std::string>& mount_points) {
    for (TrashDir& dir : find_trash_dirs(mount_points)) {
        if (dir.holds_item(item)) return std::move(dir);
    }
    return std::nullopt;
}

FsResult<base::UniqueFd> open_trash_steps(std::string_view base, const std::vector<TrashStep>& steps) {
    if (base.find('\0') != std::string_view::npos) return std::unexpected(nul_in_path_error());
    base::UniqueFd current(::openat(AT_FDCWD, std::string(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return core::last_os_fail();
    for (const TrashStep& step : steps) {
        if (step.name.find('\0') != std::string::npos) return std::unexpected(nul_in_path_error());
        base::UniqueFd next(
            ::openat(current.get(), step.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            if (errno == ENOTDIR || errno == ELOOP) return std::unexpected(unchecked());
            return core::last_os_fail();
        }
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) return core::last_os_fail();
        if (!S_ISDIR(st.st_mode) || !satisfies(st, step.rule)) return std::unexpected(unchecked());
        current = std::move(next);
    }
    return current;
}

FsResult<base::UniqueFd> open_or_create_trash_folder(int folder, std::string_view name, std::string_view shown) {
    if (name.find('\0') != std::string_view::npos) return std::unexpected(nul_in_path_error());
    const std::string leaf(name);
    if (::mkdirat(folder, leaf.c_str(), 0700) != 0 && errno != EEXIST) return core::last_os_fail();
    const auto not_owned = [&] {
        return core::text_fail(core::ErrorKind::PermissionDenied, core::text::trash_folder_not_owned,
                               {{"path", std::string(shown)}});
    };
    base::UniqueFd fd(::openat(folder, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOTDIR || errno == ELOOP) return not_owned();
        return core::last_os_fail();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return core::last_os_fail();
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return not_owned();
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return core::last_os_fail();
    return fd;
}

FsError nul_in_path_error() { return core::text_error(core::ErrorKind::InvalidInput, core::text::path_has_nul); }

FsResult<void> make_missing_folders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return core::os_fail(error.value());
    return {};
}

const core::CoreOs& trash_core_os() {
    static const LinuxCoreOs os;
    return os;
}

} // namespace vorna::platform
