// tags.json: the user's tags on files and folders, keyed by path key, and the
// tag names used most recently.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/stores/tag_names.h"

namespace vorna::core {

inline constexpr std::size_t max_used_tags = 30;

struct Tagged {
    std::string path;              // as the user gave it, not folded
    std::vector<std::string> tags; // in the order added, trimmed, no two the same tag
    bool operator==(const Tagged&) const = default;
};

struct TagIndex {
    std::map<std::string, Tagged> files; // by path_key of Tagged::path
    std::vector<std::string> used;       // newest first, at most 30

    // Adds a trimmed, non-blank tag unless the path has it already, and
    // records the name first in `used` either way.
    void add_tag(std::string_view path, std::string_view name);
    // The path's tags become the names; no entry is left when none is.
    void replace_tags(std::string_view path, std::span<const std::string> names);
    void remove_entry(std::string_view path);
    // Carries the tags of old_path and of everything below it to new_path.
    void move_entries(std::string_view old_path, std::string_view new_path);
    // Gives copy_path, and each item below it, the tags of the item at the
    // same place below source; the source keeps its own.
    void copy_entries(std::string_view source, std::string_view copy_path);
    std::optional<std::vector<std::string>> tags_of(std::string_view path) const;

    bool operator==(const TagIndex&) const = default;
};

// Like TagIndex::replace_tags, but the path keeps an entry, with no tags,
// when no name is left.
void set_tag_store_entry(TagIndex& index, std::string_view path, std::span<const std::string> names);

inline auto json_form(json::Of<Tagged>) {
    return json::record<Tagged>("struct Tagged", json::field("path", &Tagged::path), json::field("tags", &Tagged::tags));
}

// "files": an object from path key to a Tagged record (an object or the
// pair [path, tags]); a repeated key keeps the later entry.
std::expected<std::map<std::string, Tagged>, json::JsonError> json_read_tagged_map(const json::JsonValue& value);

inline auto json_form(json::Of<TagIndex>) {
    return json::record<TagIndex>("struct TagIndex", json::field("files", &TagIndex::files, json::record_default),
                                  json::field("used", &TagIndex::used, json::record_default));
}

} // namespace vorna::core
