// folder-colors.json: the colour labels of folders, keyed by path key, and
// the folders whose label the user removed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json_record.h"
#include "core/store/store_error.h"
#include "core/stores/path_move.h"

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

// At most this many spellings of a lower-cased key are tried on the disk.
inline constexpr std::size_t max_folder_key_spellings = 64;

struct FolderColors {
    std::map<std::string, FolderColor> colors; // by path key, written in key order
    std::set<std::string> cleared;             // path keys, written in order

    // The folder's own label; else, unless its label was cleared, the label
    // stored under its lower-cased key (left by a system whose paths ignore
    // case) while no item on the disk answers to that lower-cased path.
    std::optional<FolderColor> color_of(std::string_view folder) const;
    // With no colour, the folder's key is also marked cleared when an
    // inherited lower-cased label would otherwise still apply.
    void set_color(std::string_view folder, std::optional<FolderColor> color);

    // Stores the label under the folder's key and forgets that it was cleared.
    void set_label(std::string_view folder, FolderColor color);
    // Drops the folder's label; with mark_cleared, no other rule may give it one.
    void remove_label(std::string_view folder, bool mark_cleared);
    // After items were moved or renamed (moves) and copied (copies): the
    // labels of each old path and the folders below it go to the same places
    // below the new path; a moved folder's old place keeps none. True when a
    // label was carried.
    bool carry_labels(std::span<const PathMove> moves, std::span<const PathMove> copies);

    bool operator==(const FolderColors&) const = default;
};

// "colors": an object from path key to one of the seven colour names; a
// repeated key keeps the later value.
std::expected<std::map<std::string, FolderColor>, json::JsonError> json_read_color_map(const json::JsonValue& value);

// The record, or an empty one when the file is missing or does not read.
FolderColors load_folder_colors(const std::filesystem::path& path);
// Writes the file whole under the store's lock; an unreadable file there is
// set aside first. A path without a folder fails with "저장 폴더가 없음".
std::expected<void, StoreError> write_folder_colors(const std::filesystem::path& path, const FolderColors& colors);

// The labels of the process: every window reads them while drawing, the one
// that changes a label writes them, under a reader-writer lock. Lookups that
// had to ask the disk are remembered per folder key until a label changes
// (or too many keys pile up), so redraws do not stat on the UI thread.
class SharedFolderColors {
public:
    // store: where changes are saved; none, they stay in memory.
    SharedFolderColors(FolderColors colors, std::optional<std::filesystem::path> store);

    std::optional<FolderColor> color_of(std::string_view folder) const;
    // Changes the label and saves the store; a failed save keeps the change
    // and prints "폴더 색을 저장하지 못함: " with the error.
    std::expected<void, StoreError> set_color(std::string_view folder, std::optional<FolderColor> color);
    // Carries the labels as FolderColors::carry_labels does and saves the
    // store when one was carried.
    std::expected<void, StoreError> carry_labels(std::span<const PathMove> moves, std::span<const PathMove> copies);
    FolderColors snapshot() const;

    static constexpr std::size_t max_cached_folders = 20'000;

private:
    // After a change, with the write lock held: forgets the cached answers
    // and saves the colours.
    std::expected<void, StoreError> changed();

    mutable std::shared_mutex lock_;
    FolderColors colors_;
    std::optional<std::filesystem::path> store_;
    mutable std::mutex cache_lock_;
    mutable std::unordered_map<std::string, std::optional<FolderColor>> cache_;
};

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
