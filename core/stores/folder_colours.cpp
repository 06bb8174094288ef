#include "core/stores/folder_colours.h"

#include "core/path/path.h"
#include "core/stores/unreadable_backup.h"

namespace vorna::core {

std::optional<FolderColor> parse_folder_color(std::string_view name) {
    return json::form_of<FolderColor>().from_name(name);
}

std::string_view folder_color_name(FolderColor color) {
    return json::form_of<FolderColor>().name_of(color).value_or("");
}

StoredFolderLabel FolderColors::stored_label(std::string_view folder) const {
    const auto key = path_key(folder);
    if (auto found = colors.find(key); found != colors.end()) return {.color = found->second};
    return {.cleared = cleared.contains(key)};
}

void FolderColors::set_label(std::string_view folder, FolderColor color) {
    auto key = path_key(folder);
    cleared.erase(key);
    colors.insert_or_assign(std::move(key), color);
}

void FolderColors::remove_label(std::string_view folder, bool mark_cleared) {
    auto key = path_key(folder);
    colors.erase(key);
    if (mark_cleared) cleared.insert(std::move(key));
}

FolderColors load_folder_colors(const std::filesystem::path& path) {
    auto loaded = load_json_file<FolderColors>(path);
    if (loaded && *loaded) return std::move(**loaded);
    return {};
}

std::expected<void, StoreError> write_folder_colors(const std::filesystem::path& path, const FolderColors& colors) {
    return write_store_keeping_unreadable(path, colors);
}

} // namespace vorna::core

namespace vorna::core::json {

std::expected<std::set<std::string>, JsonError> JsonForm<std::set<std::string>>::read(const JsonValue& value) const {
    auto items = read_json<std::vector<std::string>>(value);
    if (!items) return std::unexpected(std::move(items.error()));
    return std::set<std::string>(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
}

void JsonForm<std::set<std::string>>::write(JsonWriter& writer, const std::set<std::string>& set) const {
    writer.begin_array();
    for (const auto& item : set) writer.string(item);
    writer.end_array();
}

} // namespace vorna::core::json
