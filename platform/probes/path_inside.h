// Whether a path a scripted run names lies inside its root folder, with
// links resolved, so that a step never touches anything outside the
// scenario's folder. A path that does not exist yet counts by its nearest
// existing ancestor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vorna::platform {

// False for a relative path, a ".." component, a root that cannot be
// resolved, a link that cannot be resolved (dangling or looping), and every
// path that resolves outside the root. The root itself is inside.
bool path_inside_root(std::string_view path, std::string_view root);

// A folder a step was allowed to write into, as it was when checked: work
// that runs later by its path re-checks it, so that a folder swapped for a
// link to elsewhere (or for another folder) in between is not written.
struct CheckedFolder {
    std::string path;
    std::string root;
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    std::optional<Identity> identity; // none when the folder was not there yet
};

// None when the path does not lie inside the root.
std::optional<CheckedFolder> check_folder_inside(std::string_view path, std::string_view root);
// Whether the path still lies inside the root and, when it was there at the
// check, still names that same folder.
bool folder_unchanged(const CheckedFolder& checked);

} // namespace vorna::platform
