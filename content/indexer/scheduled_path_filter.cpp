#include "content/indexer/scheduled_path_filter.h"

#include "base/utf8.h"
#include "core/path/path.h"
#include "core/scope/path_resolution.h"

namespace vorna::content {

ScheduledPathFilter::ScheduledPathFilter(std::string root, bool include_hidden, std::vector<std::string> exclusions,
                                         std::string data_folder)
    : root_(std::move(root)), include_hidden_(include_hidden),
      root_depth_(core::standard_components(root_).size()), exclusions_(std::move(exclusions)),
      data_folder_(std::move(data_folder)) {}

bool ScheduledPathFilter::accepts(std::string_view path) const {
    if (!core::path_key_within(path, root_)) return false;
    if (!include_hidden_) {
        const std::vector<std::string> parts = core::standard_components(path);
        for (std::size_t i = root_depth_; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            if (part == "/" || part == "." || part == "..") continue;
            if (base::utf8_lossy(part).starts_with('.')) return false;
        }
    }
    for (const std::string& entry : exclusions_)
        if (core::path_within(path, entry)) return false;
    // The index itself and the settings must never index themselves.
    if (core::path_key_within(path, data_folder_)) return false;
    return true;
}

std::vector<std::string> accepted_paths(const ScheduledPathFilter& filter, std::span<const std::string> paths) {
    std::vector<std::string> kept;
    for (const std::string& path : paths)
        if (filter.accepts(path)) kept.push_back(path);
    return kept;
}

} // namespace vorna::content
