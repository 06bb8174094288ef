// Where the trash folders are and which of them may be trusted: the user's
// home trash and, on removable volumes, the shared ".Trash/UID" and the
// per-user ".Trash-UID" folders. Discovery only reads: a folder that fails a
// check is left out, never created or repaired. Opening a trash folder walks
// it one component at a time without following links.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "core/fs/core_os.h"
#include "core/fs/fs_error.h"

namespace vorna::platform {

// What an opened folder on the way to a trash folder must satisfy.
enum class StepRule {
    Owned = 0,  // owned by the real user
    Any = 1,
    Sticky = 2, // the sticky bit is set
};

struct TrashStep {
    std::string name;
    StepRule rule = StepRule::Owned;
    bool operator==(const TrashStep&) const = default;
};

struct TrashDir {
    std::string base;              // where the trash is reached from
    std::vector<TrashStep> steps;  // from base to "files"; the last is ("files", Owned)
    std::string files;             // base joined with every step
    std::string info;              // files with its last component replaced by "info"
    std::optional<std::string> top; // the volume's mount point; none for the home trash

    bool is_usable() const;
    // Whether the item lies directly in this trash's "files" folder.
    bool holds_item(std::string_view item) const;
    bool operator==(const TrashDir&) const = default;
};

// XDG_DATA_HOME/Trash when that is absolute, else HOME/.local/share/Trash,
// else /tmp/Trash.
std::string home_trash_dir();

// The records of one trash, usable or not.
std::optional<TrashDir> home_trash_record();
// The same for a home trash at the given folder.
std::optional<TrashDir> home_trash_record_at(std::string_view trash);
TrashDir shared_volume_trash(std::string_view mount_point);
TrashDir per_user_volume_trash(std::string_view mount_point);

// The removable-volume mount points of a mount-table text, in table order.
std::vector<std::string> removable_mount_points(std::string_view table);
// The same read from /proc/mounts; none when it cannot be read or is not UTF-8 text.
std::vector<std::string> removable_mount_points();

// The usable trash folders: home first, then per mount point the shared and
// the per-user one.
std::vector<TrashDir> find_trash_dirs(const std::vector<std::string>& mount_points);

// Whether the folder is a trash folder or lies inside one: the home trash at
// `home_trash`, or a volume's ".Trash-UID" or ".Trash/UID" below one of the
// mount points, which are asked for only when a component names such a
// folder. Its items are the trash's own, each kept with its info record, so
// nothing there is moved to a trash again.
bool within_trash_folder(std::string_view folder, std::string_view home_trash,
                         const std::function<std::vector<std::string>()>& mount_points);
// The same for home_trash_dir() and the removable volumes of the kernel's mount table.
bool within_trash_folder(std::string_view folder);

// The usable trash whose "files" folder is the item's parent.
std::optional<TrashDir> trash_dir_of_item(std::string_view item, const std::vector<std::string>& mount_points);

// The last step's folder, every step opened without following links and
// checked against its rule.
core::FsResult<base::UniqueFd> open_trash_steps(std::string_view base, const std::vector<TrashStep>& steps);

// Opens the folder `name` below `folder` (AT_FDCWD for the current folder),
// making it when missing; it must be a folder of the effective user, and is
// made private when others could reach it. `shown` names it in the message.
core::FsResult<base::UniqueFd> open_or_create_trash_folder(int folder, std::string_view name, std::string_view shown);

// Helpers the trash operations share: the error of a NUL byte in a path, the
// folders of a path made with every missing level (mode 0777 before the
// umask), and the one CoreOs they rename through.
core::FsError nul_in_path_error();
core::FsResult<void> make_missing_folders(const std::string& path);
const core::CoreOs& trash_core_os();

} // namespace vorna::platform
