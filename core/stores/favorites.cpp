#include "core/stores/favorites.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/store/json_store.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

std::vector<std::string> load_favorites(const std::filesystem::path& path, std::span<const std::string> fallback) {
    auto loaded = load_json_file<Favorites>(path);
    if (loaded && *loaded) return dedup_paths((*loaded)->folders);
    return dedup_paths(fallback);
}

std::expected<void, StoreError> write_favorites(const std::filesystem::path& path, const Favorites& favorites) {
    return write_store_keeping_unreadable(path, favorites);
}

bool is_folder_itself(std::string_view path) {
    struct stat info {};
    return ::lstat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

AddFavoriteOutcome add_favorite(std::vector<std::string>& list, const IsFolder& is_folder, std::string_view path) {
    if (std::ranges::any_of(list, [&](const std::string& entry) { return same_path_text(entry, path); })) {
        return AddFavoriteOutcome::AlreadyPresent;
    }
    if (!is_folder(path)) return AddFavoriteOutcome::Refused;
    list.emplace_back(path);
    return AddFavoriteOutcome::Added;
}

bool remove_favorite(std::vector<std::string>& list, std::string_view path) {
    return std::erase_if(list, [&](const std::string& entry) { return same_path_text(entry, path); }) > 0;
}

std::vector<std::string> keep_existing_folders(std::vector<std::string>& list, const IsFolder& is_folder) {
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
    for (auto& path : list) (is_folder(path) ? kept : dropped).push_back(std::move(path));
    list = std::move(kept);
    return dropped;
}

std::expected<FavoritesEdit, StoreError> add_favorite_to_file(const std::filesystem::path& path,
                                                              std::span<const std::string> window_list,
                                                              const IsFolder& is_folder, std::string_view folder) {
    auto lock = lock_json_file(path);
    if (!lock) {
        print_store_failure(favorites_save_failed_text, lock.error());
        return std::unexpected(std::move(lock.error()));
    }
    FavoritesEdit edit{.folders = load_favorites(path, window_list)};
    edit.outcome = add_favorite(edit.folders, is_folder, folder);
    if (edit.outcome == AddFavoriteOutcome::Refused) return edit;
    if (auto written = write_store_keeping_unreadable(*lock, path, Favorites{edit.folders}); !written) {
        print_store_failure(favorites_save_failed_text, written.error());
        return std::unexpected(std::move(written.error()));
    }
    return edit;
}

std::expected<std::vector<std::string>, StoreError> remove_favorite_from_file(const std::filesystem::path& path,
                                                                              std::span<const std::string> window_list,
                                                                              std::string_view folder) {
    auto lock = lock_json_file(path);
    if (!lock) {
        print_store_failure(favorites_save_failed_text, lock.error());
        return std::unexpected(std::move(lock.error()));
    }
    auto folders = load_favorites(path, window_list);
    remove_favorite(folders, folder);
    if (auto written = write_store_keeping_unreadable(*lock, path, Favorites{folders}); !written) {
        print_store_failure(favorites_save_failed_text, written.error());
        return std::unexpected(std::move(written.error()));
    }
    return folders;
}

} // namespace vorna::core
