#include "ui/chrome/place_labels.h"

#include <cstdlib>

#include "base/utf8.h"
#include "core/explorer/standard_places.h"
#include "core/path/path.h"
#include "core/scope/path_forms.h"
#include "core/text/bridge_share.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::ui {

namespace {

constexpr std::size_t placeholder_long_limit = 36;

constexpr std::array<std::string_view, 10> column_keys = {
    "", "modified", "kind", "size", "created", "lastUsed", "added", "version", "description", "tags"};

std::string_view trim_separators(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    return path;
}

} // namespace

std::optional<std::string> home_dir() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return base::utf8_lossy(home);
}

std::string folder_display_name(core::UiLanguage language, std::string_view path, std::optional<std::string_view> home) {
    if (home && paths_equal_trimmed(path, *home)) return std::string(core::ui_text(language, core::text::home));
    if (auto share = core::bridge_place_name(language, path)) return std::move(*share);
    if (home && core::standard_folder_ko_name(path, home)) {
        if (auto title = core::standard_folder_title(language, core::path_file_name(path))) return std::string(*title);
    }
    const std::string_view name = core::path_file_name(path);
    return core::name_display_form(name.empty() ? path : name);
}

std::string location_title(core::UiLanguage language, const core::Location& location,
                           std::optional<std::string_view> home) {
    return std::visit(
        [&](const auto& place) -> std::string {
            using P = std::decay_t<decltype(place)>;
            if constexpr (std::is_same_v<P, core::Location::Folder>) {
                return folder_display_name(language, place.path, home);
            } else if constexpr (std::is_same_v<P, core::Location::Recent>) {
                return std::string(core::ui_text(language, core::text::recents));
            } else if constexpr (std::is_same_v<P, core::Location::Shared>) {
                return std::string(core::ui_text(language, core::text::shared));
            } else if constexpr (std::is_same_v<P, core::Location::Trash>) {
                return std::string(core::ui_text(language, core::text::trash));
            } else {
                return core::name_display_form(place.name);
            }
        },
        location.place);
}

std::string search_field_placeholder(core::UiLanguage language, const core::Location& location,
                                     std::optional<std::string_view> home, bool content_mode) {
    const bool folder = std::holds_alternative<core::Location::Folder>(location.place);
    if (folder && content_mode) return std::string(core::ui_text(language, core::text::search_file_contents));
    if (!folder) return std::string(core::ui_text(language, core::text::search_this_list));
    const std::string place = location_title(language, location, home);
    std::string long_form = core::fill_placeholders(core::ui_text(language, core::text::search_place_with_example), {{"place", place}});
    if (base::char_count(long_form) <= placeholder_long_limit) return long_form;
    return core::fill_placeholders(core::ui_text(language, core::text::search_place), {{"place", place}});
}

bool paths_equal_trimmed(std::string_view a, std::string_view b) { return trim_separators(a) == trim_separators(b); }

const std::array<SortKeyInfo, 5>& sort_key_table() {
    static const std::array<SortKeyInfo, 5> table = {{
        {core::ListColumn::name, "name"},
        {core::ListColumn::modified, "modified"},
        {core::ListColumn::kind, "kind"},
        {core::ListColumn::size, "size"},
        {core::ListColumn::created, "created"},
    }};
    return table;
}

std::optional<core::ListColumn> parse_column_key(std::string_view key) {
    for (std::size_t i = 1; i < column_keys.size(); ++i) {
        if (column_keys[i] == key) return static_cast<core::ListColumn>(i);
    }
    return std::nullopt;
}

std::string_view column_key(core::ListColumn column) { return column_keys.at(static_cast<std::size_t>(column)); }

core::TextId column_label(core::ListColumn column) { return core::column_title(column); }

std::optional<core::ContextCommand> command_menu_action(std::string_view id) {
    using core::ContextCommand;
    if (id.size() < 5) return std::nullopt;
    if (id.starts_with("sort:")) {
        for (const SortKeyInfo& info : sort_key_table()) {
            if (id.substr(5) == info.key) return ContextCommand::sort_by(info.column);
        }
        return std::nullopt;
    }
    if (id == "view:shared") return ContextCommand(ContextCommand::ToggleSharedView);
    if (id.starts_with("column:")) {
        if (auto column = parse_column_key(id.substr(7))) return ContextCommand::toggle_column(*column);
        return std::nullopt;
    }
    if (id.starts_with("view:")) {
        for (const ViewModeInfo& info : view_mode_table()) {
            if (id.substr(5) == info.name) return ContextCommand::set_view_mode(info.mode);
        }
    }
    return std::nullopt;
}

std::vector<FavoriteItem> build_favorite_items(std::span<const std::string> favorites,
                                               std::span<const FavoriteItem> built_in) {
    std::vector<FavoriteItem> items;
    items.reserve(favorites.size());
    for (const std::string& path : favorites) {
        const auto match = std::find_if(built_in.begin(), built_in.end(),
                                        [&](const FavoriteItem& item) { return core::same_path_text(item.path, path); });
        if (match != built_in.end()) {
            items.push_back(*match);
        } else {
            items.push_back({std::string(core::path_file_name(path)), path, "folder"});
        }
    }
    return items;
}

} // namespace vorna::ui
