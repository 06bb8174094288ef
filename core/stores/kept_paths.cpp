#include "core/stores/kept_paths.h"

#include "core/path/path.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

std::vector<std::string> load_kept_paths(const std::filesystem::path& path) {
    auto loaded = load_json_file<Kept>(path);
    if (loaded && *loaded) return std::move((*loaded)->paths);
    return {};
}

std::expected<void, StoreError> write_kept_paths(const std::filesystem::path& path, const Kept& kept) {
    return write_store_keeping_unreadable(path, kept);
}

void add_kept_paths(std::vector<std::string>& kept, std::span<const std::string> chosen) {
    for (const auto& path : chosen) {
        if (!contains_path_key(kept, path)) kept.push_back(path);
    }
    if (kept.size() > max_kept_paths) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(max_kept_paths));
}

} // namespace vorna::core
