#include "core/explorer/standard_places.h"

#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <utility>

namespace vorna::core {

namespace {

constexpr std::pair<std::string_view, TextId> standard_folders[] = {
    {"Desktop", 58},   {"Documents", 59}, {"Downloads", 60}, {"Movies", 61},
    {"Music", 62},     {"Pictures", 63},  {"Public", 64},    {"Applications", 53},
};

std::optional<TextId> standard_folder_id(std::string_view folder_name) {
    for (const auto& [name, id] : standard_folders) {
        if (folder_name == name) {
            return id;
        }
    }
    return std::nullopt;
}

std::string_view korean(TextId id) { return ui_text(UiLanguage::Korean, id); }

std::string_view trim_trailing_separators(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

std::optional<std::string_view> standard_folder_title(UiLanguage language, std::string_view folder_name) {
    if (const std::optional<TextId> id = standard_folder_id(folder_name)) {
        return ui_text(language, *id);
    }
    return std::nullopt;
}

std::optional<std::string_view> standard_folder_ko_name(std::string_view path, std::optional<std::string_view> home) {
    if (!home) {
        return std::nullopt;
    }
    const std::string home_key = path_key(*home);
    if (path_key(path) == home_key) {
        return korean(text::home);
    }
    const std::optional<std::string> parent = path_parent(path);
    if (!parent || path_key(*parent) != home_key) {
        return std::nullopt;
    }
    if (const std::optional<TextId> id = standard_folder_id(path_file_name(path))) {
        return korean(*id);
    }
    return std::nullopt;
}

std::string display_title(UiLanguage language, const Entry& entry, std::optional<std::string_view> home) {
    if (entry.is_file || !standard_folder_ko_name(entry.path, home)) {
        return entry.display_name().value_or(entry.name());
    }
    if (path_key(entry.path) == path_key(*home)) {
        return std::string(ui_text(language, text::home));
    }
    return std::string(standard_folder_title(language, path_file_name(entry.path)).value_or(entry.name()));
}

std::string localized_place_label(UiLanguage language, std::string_view label, std::string_view path) {
    const std::optional<TextId> id = standard_folder_id(path_last_component(path));
    if (id && label == korean(*id)) {
        return std::string(ui_text(language, *id));
    }
    return std::string(label);
}

std::vector<SidebarItem> home_folder_items(const FolderCheck& is_folder, std::string_view home) {
    std::vector<SidebarItem> items;
    items.push_back({std::string(korean(text::home)), std::string(home), "home"});
    const struct {
        std::string_view name;
        std::string_view icon;
    } places[] = {{"Desktop", "desktop"}, {"Documents", "documents"}, {"Downloads", "downloads"}};
    for (const auto& place : places) {
        std::string path = join_path(home, place.name);
        if (is_folder(path)) {
            items.push_back({std::string(korean(*standard_folder_id(place.name))), std::move(path), place.icon});
        }
    }
    return items;
}

std::vector<SidebarItem> drive_items(std::span<const std::string> mount_paths) {
    std::vector<SidebarItem> items;
    items.reserve(mount_paths.size());
    for (const std::string& path : mount_paths) {
        std::string title(path_file_name(path));
        if (title.empty()) {
            title = trim_trailing_separators(path);
        }
        if (title.empty()) {
            title = korean(text::computer);
        }
        if (title.ends_with(':')) {
            title.push_back('\\');
        }
        items.push_back({std::move(title), path, "drive"});
    }
    return items;
}

std::optional<SidebarItem> applications_item(const FolderCheck& is_folder) {
    constexpr std::string_view applications = "/Applications";
    if (!is_folder(applications)) {
        return std::nullopt;
    }
    return SidebarItem{std::string(korean(*standard_folder_id("Applications"))), std::string(applications), "apps"};
}

std::vector<SidebarItem> favorite_items(std::span<const std::string> paths, std::optional<std::string_view> home) {
    constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"Desktop", "desktop"}, {"Documents", "documents"}, {"Downloads", "downloads"}};
    std::vector<SidebarItem> items;
    items.reserve(paths.size());
    for (const std::string& path : paths) {
        SidebarItem item{std::string(path_file_name(path)), path, "folder"};
        if (item.name.empty()) item.name = trim_trailing_separators(path);
        if (item.name.empty()) item.name = path; // the root folder
        if (is_home_place(path, home)) {
            item.name = korean(text::home);
            item.kind = "home";
        } else if (const std::optional<std::string_view> ko = standard_folder_ko_name(path, home)) {
            for (const auto& [folder, kind] : kinds) {
                if (path_file_name(path) == folder) {
                    item.name = *ko;
                    item.kind = kind;
                }
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool is_home_place(std::string_view path, std::optional<std::string_view> home) {
    return home && path_key(path) == path_key(*home);
}

} // namespace vorna::core
