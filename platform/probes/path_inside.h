// Whether a path a scripted run names lies inside its root folder, with
// links resolved, so that a step never touches anything outside the
// scenario's folder. A path that does not exist yet counts by its nearest
// existing ancestor.
#pragma once

#include <string_view>

namespace vorna::platform {

// False for a relative path, a ".." component, a root that cannot be
// resolved, a link that cannot be resolved (dangling or looping), and every
// path that resolves outside the root. The root itself is inside.
bool path_inside_root(std::string_view path, std::string_view root);

} // namespace vorna::platform
