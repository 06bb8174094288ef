// What the Info panel says of one item, as data: the property rows of its
// main and More Info lists, its subtitle, and its permission rows. Built
// afresh for every frame from the item's entry and what the window knows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

struct PropertyRow {
    core::TextId label = 0;
    std::string value;
    bool operator==(const PropertyRow&) const = default;
};

struct InfoRowContext {
    core::UiLanguage language = core::UiLanguage::Korean;
    std::int64_t utc_offset_seconds = 0;
    bool in_trash = false;         // the pane shows the Trash
    bool in_folder = false;        // the pane shows a folder (not Recent, Shared or a tag)
    std::string folder_size;       // the Folder Size value for a folder in a folder
    std::vector<std::string> tags; // the item's tags in stored order
};

// The kind, then " · " and the size for a file with a known size; the size
// alone when the kind has no name.
std::string info_subtitle(core::UiLanguage language, const core::Entry& entry);
// Kind, Size, Modified, Created, Date Deleted or Date Added, Where or
// Original Location, Folder Size and Tags, each when it applies.
std::vector<PropertyRow> info_main_rows(const InfoRowContext& context, const core::Entry& entry);
// Name, Extension, Description and Path, each when it applies.
std::vector<PropertyRow> info_more_rows(const InfoRowContext& context, const core::Entry& entry);

// The Where value: the parent folder's name (a share by the name people know
// it by), the parent itself when it is a root, empty for a root.
std::string info_where(core::UiLanguage language, std::string_view path);
// From the name's last dot to its end, when that dot is neither its first
// nor its last character.
std::optional<std::string> info_extension(std::string_view name);

// The permission rows of a file or folder: the three classes' access levels
// (0 read and write, 1 read only, 2 no access) and whether the user may
// change them.
struct PermissionRows {
    std::uint32_t mode = 0;
    bool editable = false;
};
// None for an item that is not a plain file or folder (links included) or
// that cannot be read. Reads the item's status once, links not followed.
std::optional<PermissionRows> permission_rows_of(std::string_view path);

} // namespace vorna::ui
