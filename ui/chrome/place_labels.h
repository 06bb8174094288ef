// The names the chrome shows for places and the small tables its menus are
// built from: a folder's display name, the title of a location, the search
// field's placeholder, the view modes and sort keys, the list-column keys,
// the menu-item ids the chrome sends and the favourite places' names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer/location.h"
#include "core/menus/command_payloads.h"
#include "core/menus/context_command.h"
#include "core/screen/screen_command.h"
#include "core/text/ui_language.h"
#include "core/view_state/view_state.h"

namespace vorna::ui {

// HOME, lossily decoded; none when unset or empty.
std::optional<std::string> home_dir();

// "Home" for the home folder, the localised title of a standard folder in
// it, else the last component (the whole path when that is empty) with its
// control characters and bidi steering shown as escapes.
std::string folder_display_name(core::UiLanguage language, std::string_view path, std::optional<std::string_view> home);

// Recents, Shared and Trash by their catalog titles, a tag by its name (as
// a drawn name), a folder by its display name.
std::string location_title(core::UiLanguage language, const core::Location& location,
                           std::optional<std::string_view> home);

// "Search file contents" for a folder in content mode, "Search this list"
// for a place that is not a folder, else "Search {place}, e.g. last week PDF"
// while that fits in 36 characters and "Search {place}" beyond.
std::string search_field_placeholder(core::UiLanguage language, const core::Location& location,
                                     std::optional<std::string_view> home, bool content_mode);

// Equal once every trailing '/' and '\' is gone from both ("/" == "").
bool paths_equal_trimmed(std::string_view a, std::string_view b);

// The view modes' names, texts and icons (core/menus/command_payloads.h).
using core::view_mode_info;
using core::view_mode_table;
using core::ViewModeInfo;

struct SortKeyInfo {
    core::ListColumn column;
    std::string_view key; // after "sort:" in menu ids
};
const std::array<SortKeyInfo, 5>& sort_key_table();

// The optional list columns by key ("modified" … "tags"); "name" is none.
std::optional<core::ListColumn> parse_column_key(std::string_view key);
// The key of an optional column; empty for the name column.
std::string_view column_key(core::ListColumn column);
// The catalog label of a list column.
core::TextId column_label(core::ListColumn column);

// The action of a command-bar menu item id: "sort:{key}", "view:{mode}",
// "view:shared", "column:{key}"; none for anything else.
std::optional<core::ContextCommand> command_menu_action(std::string_view id);

struct FavoriteItem {
    std::string name;
    std::string path;
    std::string icon;
    bool operator==(const FavoriteItem&) const = default;
};

// One item per favourite path, in order: the built-in item naming the same
// folder when there is one, else the folder's last component with the
// "folder" icon. Duplicates are kept; nothing has to exist.
std::vector<FavoriteItem> build_favorite_items(std::span<const std::string> favorites,
                                               std::span<const FavoriteItem> built_in);

} // namespace vorna::ui
