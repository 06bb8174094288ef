#include "core/transfers/transfer_prechecks.h"

#include <algorithm>

#include "core/path/path.h"

namespace vorna::core {

std::vector<std::string> clashing_items(const LocalFileSystem& fs, std::span<const std::string> items,
                                        std::string_view destination) {
    const std::string destination_key = path_key(destination);
    std::vector<std::string> clashing;
    for (const std::string& item : items) {
        const std::optional<std::string> parent = path_parent(item);
        if (parent && path_key(*parent) == destination_key) continue;
        if (fs.exists(join_path(destination, path_file_name(item)))) clashing.push_back(item);
    }
    return clashing;
}

std::vector<std::string> paths_leading_somewhere(const LocalFileSystem& fs, std::vector<std::string> paths) {
    // Resolving the path follows every link on the way, as opening the item would.
    std::erase_if(paths, [&](const std::string& path) { return !fs.canonicalize(path).has_value(); });
    return paths;
}

} // namespace vorna::core
