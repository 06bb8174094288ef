// Whether a path lies inside one of several folders, and the joining of
// relative components onto a base path. Both take texts from outside (update
// packages, sync lists), so neither lets ".." or an absolute component reach
// outside the folder or base it was checked against.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

// True when, for some folder, the path lies strictly below it. Paths and
// folders are compared by their lexically normalised "/" components ("."
// and empty components dropped, ".." taking back the one before it), so
// "/a/../x" is not inside "/a" and a folder's sibling "/ab" is not either.
// Absolute paths match only absolute folders, relative only relative; a path
// equal to a folder is not inside it; an empty folder text stands for "/".
// Drive-letter and UNC paths are separated by "/" and "\" alike and lie only
// below folders on the same drive or share. No case folding.
bool path_in_any_folder(std::string_view path, std::span<const std::string> folders);

struct PathComponentError {
    enum class Kind { absolute, parent };
    Kind kind;
    std::string component;

    // "올바르지 않은 경로 요소: " and the component.
    std::string message() const;
};

// Joins each component onto the base with one separator between them ("\"
// for a drive-letter or UNC base, "/" otherwise; an empty base is "/"). A
// component that is absolute or holds a ".." part (as the base's style reads
// them) is refused rather than allowed to replace or climb out of the base.
// An empty list gives the base unchanged. Whatever is joined lies inside the
// base as `path_in_any_folder` sees it.
std::expected<std::string, PathComponentError> join_path_components(std::string_view base,
                                                                    std::span<const std::string> components);

} // namespace vorna::core
