#include "core/stores/shelf.h"

#include "core/stores/unreadable_backup.h"

namespace vorna::core {

std::vector<std::string> load_shelf(const std::filesystem::path& path) {
    auto loaded = load_json_file<Shelf>(path);
    if (loaded && *loaded) return std::move((*loaded)->files);
    return {};
}

std::expected<void, StoreError> write_shelf(const std::filesystem::path& path, const Shelf& shelf) {
    return write_store_keeping_unreadable(path, shelf);
}

} // namespace vorna::core
