#include "core/stores/recents.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <algorithm>

#include "core/path/path.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

void Recents::touch(std::string_view path, double time) {
    const auto key = path_key(path);
    std::erase_if(items, [&](const Recent& item) { return path_key(item.path) == key; });
    items.insert(items.begin(), Recent{std::string(path), time});
    const auto keep = std::max<std::uint64_t>(limit, 1);
    if (items.size() > keep) items.resize(keep);
}

void Recents::retain(const std::function<bool(std::string_view path)>& keep) {
    std::erase_if(items, [&](const Recent& item) { return !keep(item.path); });
}

Recents load_recents(const std::filesystem::path& path) {
    auto loaded = load_json_file<Recents>(path);
    if (loaded && *loaded) return std::move(**loaded);
    return {};
}

namespace {

// The list is never written to a bare file name, which would land in
// whatever folder the program was started from.
std::expected<void, StoreError> check_recents_folder(const std::filesystem::path& path) {
    if (path.has_parent_path()) return {};
    return std::unexpected(text_error(ErrorKind::Other, text::store_folder_missing));
}

} // namespace

std::expected<void, StoreError> save_recents(const std::filesystem::path& path, const Recents& recents) {
    if (auto folder = check_recents_folder(path); !folder) return folder;
    return write_store_keeping_unreadable(path, recents);
}

std::expected<void, StoreError> record_recent_visit(const std::filesystem::path& path, std::string_view item,
                                                    double time) {
    if (auto folder = check_recents_folder(path); !folder) {
        print_store_failure(recents_save_failed_text, folder.error());
        return folder;
    }
    auto saved = change_store_keeping_unreadable<Recents>(path, [&](Recents& recents) { recents.touch(item, time); });
    if (!saved) {
        print_store_failure(recents_save_failed_text, saved.error());
        return std::unexpected(std::move(saved.error()));
    }
    return {};
}

} // namespace vorna::core
