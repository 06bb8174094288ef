#include "core/stores/folder_colours.h"

#include "core/json/value_readers.h"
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

std::expected<std::map<std::string, FolderColor>, json::JsonError> json_read_color_map(const json::JsonValue& value) {
    return json::read_json<std::map<std::string, FolderColor>>(value);
}

void json_pretty_field_string_set(std::string_view key, const std::set<std::string>& set, json::JsonWriter& writer) {
    writer.key(key);
    json::write_json(writer, set);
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
    return json_read_string_set(value);
}

void JsonForm<std::set<std::string>>::write(JsonWriter& writer, const std::set<std::string>& set) const {
    writer.begin_array();
    for (const auto& item : set) writer.string(item);
    writer.end_array();
}

} // namespace vorna::core::json
