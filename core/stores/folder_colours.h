// folder-colors.json: the colour labels of folders, keyed by path key, and
// the folders whose label the user removed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view folder_colors_save_failed_text = "폴더 색을 저장하지 못함: ";

enum class FolderColor : std::uint8_t { gray = 0, green = 1, purple = 2, blue = 3, yellow = 4, orange = 5, red = 6 };

// One of the seven lower-case names, exactly; none for anything else.
std::optional<FolderColor> parse_folder_color(std::string_view name);
std::string_view folder_color_name(FolderColor color);

inline auto json_form(json::Of<FolderColor>) {
    return json::enumeration<FolderColor>("enum FolderColor", {{"gray", FolderColor::gray},
                                                               {"green", FolderColor::green},
                                                               {"purple", FolderColor::purple},
                                                               {"blue", FolderColor::blue},
                                                               {"yellow", FolderColor::yellow},
                                                               {"orange", FolderColor::orange},
                                                               {"red", FolderColor::red}});
}

// What the stored data says of one folder.
struct StoredFolderLabel {
    std::optional<FolderColor> color;
    bool cleared = false; // the user removed its label: no label, look no further
};

struct FolderColors {
    std::map<std::string, FolderColor> colors; // by path key, written in key order
    std::set<std::string> cleared;             // path keys, written in order

    StoredFolderLabel stored_label(std::string_view folder) const;
    // Stores the label under the folder's key and forgets that it was cleared.
    void set_label(std::string_view folder, FolderColor color);
    // Drops the folder's label; with mark_cleared, no other rule may give it one.
    void remove_label(std::string_view folder, bool mark_cleared);

    bool operator==(const FolderColors&) const = default;
};

// "colors": an object from path key to one of the seven colour names; a
// repeated key keeps the later value.
std::expected<std::map<std::string, FolderColor>, json::JsonError> json_read_color_map(const json::JsonValue& value);

// The record, or an empty one when the file is missing or does not read.
FolderColors load_folder_colors(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A change of what is stored reads and writes in one locked
// step: `change_store_keeping_unreadable`.
std::expected<void, StoreError> write_folder_colors(const std::filesystem::path& path, const FolderColors& colors);

} // namespace vorna::core

namespace vorna::core::json {

// An array of texts read into an ordered set (duplicates collapse).
template <> struct JsonForm<std::set<std::string>> {
    static constexpr bool built_in = true;
    std::expected<std::set<std::string>, JsonError> read(const JsonValue& value) const;
    void write(JsonWriter& writer, const std::set<std::string>& set) const;
};

} // namespace vorna::core::json

namespace vorna::core {

// Writes the member key with the set as an array, in set order ("cleared").
void json_pretty_field_string_set(std::string_view key, const std::set<std::string>& set, json::JsonWriter& writer);

inline auto json_form(json::Of<FolderColors>) {
    return json::record<FolderColors>("struct FolderColors",
                                      json::field("colors", &FolderColors::colors, json::record_default),
                                      json::field("cleared", &FolderColors::cleared, json::record_default));
}

} // namespace vorna::core
