// An item's path before and after a rename, move or copy: what the stores
// that label items by path (tags, folder colours) carry over.
#pragma once

#include <string>

namespace vorna::core {

struct PathMove {
    std::string old_path;
    std::string new_path;
    bool operator==(const PathMove&) const = default;
};

} // namespace vorna::core
