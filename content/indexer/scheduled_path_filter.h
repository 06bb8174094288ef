// Decides, for the paths of one scan request, whether each belongs to the
// root's index scope: inside the root, not hidden below it, not inside an
// excluded folder, not inside the application's own data folder.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

class ScheduledPathFilter {
public:
    ScheduledPathFilter(std::string root, bool include_hidden, std::vector<std::string> exclusions,
                        std::string data_folder);

    bool accepts(std::string_view path) const;

private:
    std::string root_;
    bool include_hidden_;
    std::size_t root_depth_; // components of the root, never looked at
    std::vector<std::string> exclusions_;
    std::string data_folder_;
};

// The paths the filter accepts, in their order, repeats kept.
std::vector<std::string> accepted_paths(const ScheduledPathFilter& filter, std::span<const std::string> paths);

} // namespace vorna::content
