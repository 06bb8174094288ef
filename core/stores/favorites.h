// favorites.json: the user's favourite folders, in the user's order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view favorites_save_failed_text = "즐겨찾기를 저장하지 못함: ";

struct Favorites {
    std::vector<std::string> folders;
    bool operator==(const Favorites&) const = default;
};

// "folders" is required: a document without it does not read.
inline auto json_form(json::Of<Favorites>) {
    return json::record<Favorites>("struct Favorites", json::field("folders", &Favorites::folders));
}

// Whether the item at a path is a folder itself (a link to one is not); any
// failure to tell counts as no.
using IsFolder = std::function<bool(std::string_view path)>;
// The disk's answer: a folder itself, not a link to one.
bool is_folder_itself(std::string_view path);

enum class AddFavoriteOutcome : std::uint8_t { AlreadyPresent, Added, Refused };

// The stored folders without later duplicates, or the fallback without
// duplicates when the file is missing or does not read. Never an error.
std::vector<std::string> load_favorites(const std::filesystem::path& path, std::span<const std::string> fallback);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> write_favorites(const std::filesystem::path& path, const Favorites& favorites);

AddFavoriteOutcome add_favorite(std::vector<std::string>& list, const IsFolder& is_folder, std::string_view path);
// Removes every entry naming the path; true when something was removed.
bool remove_favorite(std::vector<std::string>& list, std::string_view path);
// Keeps the folders that exist as folders, in order; returns the others.
std::vector<std::string> keep_existing_folders(std::vector<std::string>& list, const IsFolder& is_folder);

struct FavoritesEdit {
    std::vector<std::string> folders; // the list as written (or as it stood, when refused)
    AddFavoriteOutcome outcome = AddFavoriteOutcome::Added;
};

// The window's add command: reads the file afresh (a missing or unreadable
// file starts from the window's list), drops duplicates, adds the folder and
// writes the list, unless the addition was refused. A failed write is also
// printed on standard error ("즐겨찾기를 저장하지 못함: " and the error).
std::expected<FavoritesEdit, StoreError> add_favorite_to_file(const std::filesystem::path& path,
                                                              std::span<const std::string> window_list,
                                                              const IsFolder& is_folder, std::string_view folder);
// The window's remove command, read and written the same way.
std::expected<std::vector<std::string>, StoreError> remove_favorite_from_file(const std::filesystem::path& path,
                                                                              std::span<const std::string> window_list,
                                                                              std::string_view folder);

} // namespace vorna::core
