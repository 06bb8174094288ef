#include "core/stores/denied_folders.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "core/scope/path_forms.h"

namespace vorna::core {

void DeniedFoldersByRoot::set(std::string_view root, std::span<const std::string> folders) {
    const std::string_view key = without_trailing_separators(root);
    std::erase_if(records_, [&](const DeniedFolders& record) {
        return path_text_eq(without_trailing_separators(record.root), key);
    });
    records_.push_back({std::string(root), {folders.begin(), folders.end()}});
    std::ranges::sort(records_, [](const DeniedFolders& a, const DeniedFolders& b) {
        return std::tie(a.root, a.folders) < std::tie(b.root, b.folders);
    });
}

std::vector<std::string> DeniedFoldersByRoot::roots() const {
    std::vector<std::string> roots;
    roots.reserve(records_.size());
    for (const auto& record : records_) roots.push_back(record.root);
    return roots;
}

std::vector<std::string> distinct_path_set(std::span<const std::string> paths) {
    std::vector<std::string> sorted(paths.begin(), paths.end());
    std::ranges::sort(sorted);
    const auto repeats = std::ranges::unique(sorted);
    sorted.erase(repeats.begin(), repeats.end());

    // Kept paths without their trailing "/": an ancestor of P is one of
    // them that P continues with a "/", so each "/" of P names a candidate.
    // The views point into sorted, which stays put until the end.
    std::unordered_set<std::string_view> kept_stems;
    std::vector<std::string> kept;
    for (const std::string& path : sorted) {
        bool inside = false;
        for (std::size_t at = path.find('/'); at != std::string::npos && !inside; at = path.find('/', at + 1))
            inside = kept_stems.contains(std::string_view(path).substr(0, at));
        if (inside) continue;
        kept_stems.insert(without_trailing_slashes(path));
        kept.push_back(path);
    }
    return kept;
}

} // namespace vorna::core
