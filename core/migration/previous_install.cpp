#include "core/migration/previous_install.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

#include "core/json/json_reader.h"
#include "core/migration/import_lines.h"
#include "core/migration/import_report.h"
#include "core/naming/unicode.h"
#include "core/naming/white_space.h"
#include "core/scope/path_forms.h"
#include "core/scope/root_lists.h"
#include "core/store/json_store.h"
#include "core/stores/favorites.h"
#include "core/stores/index_settings.h"
#include "core/stores/permissions.h"

namespace vorna::core {
namespace {

using Item = PreviousInstallItem;

constexpr std::array<std::string_view, 4> display_names{"QuickLinks", "Favorites", "Index", "Permissions"};

// One element of the profile's quick-links file, before it is cleaned.
struct RawLink {
    std::array<std::string, 4> texts; // id, name, target, application path
    std::optional<std::string> icon;
};

constexpr std::array<std::string_view, 5> raw_link_members{"id", "name", "target", "application_path", "icon"};

// The member a key names: both spellings, and applicationPath too.
std::optional<std::size_t> raw_link_member(std::string_view key) {
    static constexpr std::pair<std::string_view, std::size_t> keys[] = {
        {"id", 0},     {"Id", 0},     {"name", 1},  {"Name", 1},  {"target", 2}, {"Target", 2},
        {"application_path", 3},      {"applicationPath", 3},     {"ApplicationPath", 3},
        {"icon", 4},   {"Icon", 4}};
    for (const auto& [name, member] : keys)
        if (name == key) return member;
    return std::nullopt;
}

std::optional<json::JsonError> take_raw_member(RawLink& link, std::size_t member, const json::JsonValue& value) {
    if (member == 4 && value.is_null()) return std::nullopt;
    if (!value.is_string()) return json::invalid_type(value, "a string");
    if (member == 4) link.icon = value.as_string();
    else link.texts[member] = value.as_string();
    return std::nullopt;
}

std::expected<RawLink, json::JsonError> read_raw_link(const json::JsonValue& value) {
    RawLink link;
    if (value.is_array()) {
        const json::JsonArray& values = value.as_array();
        if (values.size() > raw_link_members.size())
            return std::unexpected(json::invalid_length(values.size(), "fewer elements in array", value));
        for (std::size_t i = 0; i < values.size(); ++i)
            if (auto error = take_raw_member(link, i, values[i])) return std::unexpected(std::move(*error));
        return link;
    }
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct RawLink"));
    std::array<bool, raw_link_members.size()> seen{};
    for (const json::JsonMember& member : value.as_object()) {
        auto which = raw_link_member(member.key);
        if (!which) continue;
        if (seen[*which]) return std::unexpected(json::duplicate_field(raw_link_members[*which], member.key_offset));
        seen[*which] = true;
        if (auto error = take_raw_member(link, *which, member.value)) return std::unexpected(std::move(*error));
    }
    return link;
}

std::string located(json::JsonError error, std::string_view text) {
    json::locate_error(error, text);
    return error.text();
}

bool is_absolute(std::string_view path) {
    if (path.starts_with('/') || path.starts_with("\\\\")) return true;
    const bool letter = !path.empty() && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
    return path.size() >= 3 && letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

bool holds(std::span<const Item> items, Item item) {
    return std::ranges::find(items, item) != items.end();
}

bool something_at(const std::filesystem::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string_view previous_install_item_display_name(PreviousInstallItem item) {
    return display_names.at(static_cast<std::size_t>(item));
}

std::string previous_install_items_text(std::span<const PreviousInstallItem> items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += previous_install_item_display_name(items[i]);
    }
    return text + "]";
}

std::expected<std::vector<std::string>, std::string> parse_legacy_favorites(std::string_view text) {
    auto paths = json::from_json_slice<std::vector<std::string>>(text);
    if (!paths) return std::unexpected(paths.error().text());
    std::vector<std::string> favorites;
    for (const std::string& path : *paths) {
        const std::string trimmed = trim_path_separators(path);
        if (is_absolute(trimmed)) push_unique_path(favorites, trimmed);
    }
    return favorites;
}

std::expected<std::vector<QuickLink>, std::string> parse_legacy_quick_links(std::string_view text) {
    auto value = json::parse_json_value(text);
    if (!value) return std::unexpected(value.error().text());
    if (!value->is_array()) return std::unexpected(located(json::invalid_type(*value, "a sequence"), text));
    static constexpr std::string_view icons[] = {"doc", "link", "star", "bolt", "globe", "heart", "folder"};
    std::vector<QuickLink> links;
    for (const json::JsonValue& element : value->as_array()) {
        auto raw = read_raw_link(element);
        if (!raw) return std::unexpected(located(std::move(raw.error()), text));
        QuickLink link{lower_case(raw->texts[0]), trim_white_space(raw->texts[1]), trim_white_space(raw->texts[2]),
                       trim_white_space(raw->texts[3]), std::string(default_link_type)};
        if (link.name.empty() || link.target.empty()) continue;
        if (raw->icon && std::ranges::find(icons, *raw->icon) != std::end(icons)) link.icon = *raw->icon;
        links.push_back(std::move(link));
    }
    return links;
}

std::expected<LegacyIndexLists, std::string> parse_legacy_index_settings(std::string_view text) {
    auto value = json::parse_json_value(text);
    if (!value) return std::unexpected(value.error().text());
    return LegacyIndexLists{read_json_path_list(*value, "roots", true), read_json_path_list(*value, "excluded", false)};
}

Marker load_previous_install_marker(const std::filesystem::path& data_folder) {
    auto text = read_migration_file(data_folder / previous_install_file_name);
    if (!text) return {};
    auto marker = json::from_json_slice<Marker>(*text);
    return marker ? std::move(*marker) : Marker{};
}

std::vector<PreviousInstallItem> pending_previous_install_items(const std::filesystem::path& data_folder) {
    const Marker marker = load_previous_install_marker(data_folder);
    std::vector<Item> pending;
    for (Item item : {Item::quick_links, Item::favorites, Item::index, Item::permissions})
        if (!holds(marker.done, item)) pending.push_back(item);
    return pending;
}

std::expected<PreviousInstallReport, StoreError> import_previous_install(const std::filesystem::path& data_folder,
                                                                         const PreviousInstallSource& source,
                                                                         std::span<const PreviousInstallItem> items) {
    Marker marker = load_previous_install_marker(data_folder);
    PreviousInstallReport report;
    for (Item item : items) {
        if (holds(source.unreadable, item)) continue;
        switch (item) {
        case Item::quick_links: {
            auto loaded = load_json_file<QuickLinks>(data_folder / quick_links_file_name);
            if (!loaded) {
                report.kept.push_back(item);
                continue;
            }
            QuickLinks links = loaded->value_or(QuickLinks{});
            report.quick_links = dedup_quick_link_items(links.items, source.quick_links);
            if (report.quick_links > 0)
                if (auto written = write_json_file_atomic(data_folder / quick_links_file_name, links); !written)
                    return std::unexpected(std::move(written.error()));
            break;
        }
        case Item::favorites: {
            const std::filesystem::path path = data_folder / "explorer/favorites.json";
            if (something_at(path)) {
                report.kept.push_back(item);
            } else if (source.favorites) {
                const Favorites favorites{dedup_paths(*source.favorites)};
                if (auto written = write_favorites(path, favorites); !written)
                    return std::unexpected(std::move(written.error()));
                report.favorites = favorites.folders.size();
            }
            break;
        }
        case Item::index: {
            const std::filesystem::path path = data_folder / "explorer/index-settings.json";
            auto loaded = load_json_file<IndexSettings>(path);
            if (!loaded) {
                report.kept.push_back(item);
                continue;
            }
            IndexSettings settings = loaded->value_or(IndexSettings{});
            for (const std::string& root : source.index_roots)
                report.index_folders += push_unique_path(settings.folders, root);
            for (const std::string& entry : source.index_excluded)
                report.index_excluded +=
                    push_unique_path(is_folder_path_entry(entry) ? settings.excluded : settings.patterns, entry);
            if (report.index_folders + report.index_excluded > 0)
                if (auto written = write_json_file_atomic(path, settings); !written)
                    return std::unexpected(std::move(written.error()));
            break;
        }
        case Item::permissions: {
            Permissions permissions = load_permissions(data_folder);
            if (source.full_disk_access_asked && !permissions.full_disk_access_asked) {
                permissions.full_disk_access_asked = true;
                if (auto written = write_permissions(data_folder, permissions); !written)
                    return std::unexpected(std::move(written.error()));
                report.full_disk_access_asked = true;
            }
            if (!permissions.index_completion_notification && source.index_completion_notification) {
                permissions.index_completion_notification = source.index_completion_notification;
                if (auto written = write_permissions(data_folder, permissions); !written)
                    return std::unexpected(std::move(written.error()));
            }
            break;
        }
        }
        if (!holds(marker.done, item)) marker.done.push_back(item);
    }
    marker.report = report;
    if (auto written = write_json_file_atomic(data_folder / previous_install_file_name, marker); !written)
        return std::unexpected(std::move(written.error()));
    return report;
}

} // namespace vorna::core
