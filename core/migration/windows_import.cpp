#include "core/migration/windows_import.h"
#include "core/text/text_ids.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/json/json_reader.h"
#include "core/json/json_record.h"
#include "core/shortcuts/key_combination.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/stores/tag_names.h"

namespace vorna::core {
namespace {

using S = SnapshotSection;

// One quick link of the earlier Windows application.
struct Link {
    std::string Id;
    std::string Name;
    std::string Target;
    std::string ApplicationPath;
    std::optional<std::string> Icon;
};

inline auto json_form(json::Of<Link>) {
    using json::field;
    return json::record<Link>("struct Link", field("Id", &Link::Id), field("Name", &Link::Name, ""),
                              field("Target", &Link::Target, ""), field("ApplicationPath", &Link::ApplicationPath, ""),
                              field("Icon", &Link::Icon));
}

// One saved workspace of the earlier Windows application.
struct Workspace {
    std::string Id;
    std::string Name;
    std::vector<std::string> Tabs;
    std::uint64_t ActiveIndex = 0;
    std::optional<std::string> View;
    json::JsonValue Layout;
    std::vector<Peer> Peers;
    std::optional<std::string> Sort;
    bool Descending = false;
    bool Hidden = false;
};

inline auto json_form(json::Of<Workspace>) {
    using W = Workspace;
    using json::field;
    return json::record<W>("struct Workspace", field("Id", &W::Id), field("Name", &W::Name), field("Tabs", &W::Tabs),
                           field("ActiveIndex", &W::ActiveIndex, 0u), field("View", &W::View),
                           field("Layout", &W::Layout), field("Peers", &W::Peers, json::record_default),
                           field("Sort", &W::Sort), field("Descending", &W::Descending, false),
                           field("Hidden", &W::Hidden, false));
}

constexpr std::array<std::string_view, 8> layout_names{"single",   "columns2", "rows2", "columns3",
                                                       "rows3",    "columns4", "rows4", "grid"};

using base::ascii_lower;
using base::equal_ignoring_ascii_case;

std::optional<std::string_view> layout_name(const json::JsonValue& layout) {
    if (layout.kind() == json::JsonValue::Kind::unsigned_integer) {
        if (layout.as_unsigned() < layout_names.size()) return layout_names[layout.as_unsigned()];
        return std::nullopt;
    }
    if (!layout.is_string()) return std::nullopt;
    for (std::string_view name : layout_names)
        if (equal_ignoring_ascii_case(layout.as_string(), name)) return name;
    return std::nullopt;
}

const json::JsonValue* member(const json::JsonValue& object, std::string_view key) {
    return object.is_object() ? object.find(key) : nullptr;
}

// The earlier defaults and the program's, by action: windows flavour, then mac.
struct DefaultRow {
    std::string_view action;
    std::string_view legacy_windows;
    std::string_view legacy_mac;
    std::string_view program_windows;
    std::string_view program_mac; // empty: always written
};

constexpr std::array<DefaultRow, 18> default_rows{{
    {"newTab", "Ctrl+T", "Ctrl+T", "cmd+t", "cmd+t"},
    {"closeTab", "Ctrl+W", "Ctrl+W", "cmd+w", "cmd+w"},
    {"back", "Alt+ArrowLeft", "Ctrl+BracketLeft", "alt+left", "cmd+["},
    {"forward", "Alt+ArrowRight", "Ctrl+BracketRight", "alt+right", "cmd+]"},
    {"up", "Alt+ArrowUp", "Ctrl+ArrowUp", "alt+up", "cmd+up"},
    {"address", "Ctrl+L", "Ctrl+Shift+G", "alt+d", "cmd+shift+g"},
    {"search", "Ctrl+F", "Ctrl+F", "cmd+f", "cmd+f"},
    {"refresh", "F5", "F5", "f5", ""},
    {"open", "Enter", "Ctrl+O", "return", "cmd+o"},
    {"preview", "Space", "Space", "space", "space"},
    {"rename", "F2", "Enter", "f2", "return"},
    {"cut", "Ctrl+X", "Ctrl+X", "cmd+x", ""},
    {"copy", "Ctrl+C", "Ctrl+C", "cmd+c", "cmd+c"},
    {"paste", "Ctrl+V", "Ctrl+V", "cmd+v", "cmd+v"},
    {"selectAll", "Ctrl+A", "Ctrl+A", "cmd+a", "cmd+a"},
    {"newFolder", "Ctrl+Shift+N", "Ctrl+Shift+N", "cmd+shift+n", "cmd+shift+n"},
    {"trash", "Delete", "Ctrl+Backspace", "forwarddelete", "cmd+delete"},
    {"tags", "Ctrl+Shift+T", "Ctrl+Shift+T", "cmd+shift+t", "cmd+shift+t"},
}};

std::string override_key(std::string_view action) {
    return "custom." + std::string(action == "tags" ? "addTags" : action);
}

std::optional<std::string> canonical(std::string_view text) {
    auto combination = split_shortcut_text(text);
    if (!combination) return std::nullopt;
    return format_key_combination(*combination);
}

void read_string_list_file(const std::filesystem::path& folder, std::string_view name, SnapshotSection section,
                           std::optional<std::vector<std::string>> LegacyData::*into, LegacyData& data) {
    import_native_file(folder, name, section, data,
                       [into](LegacyData& d, const json::JsonValue& value) -> std::optional<std::string> {
                           auto list = windows_string_list(value);
                           if (!list) return std::move(list.error());
                           d.*into = std::move(*list);
                           return std::nullopt;
                       });
}

void read_launcher_hotkeys(const std::filesystem::path& folder, LegacyData& data) {
    ProfileFile file = read_legacy_json_file(folder, "native-launcher-settings.json");
    if (std::holds_alternative<ProfileFileAbsent>(file)) file = read_legacy_json_file(folder, "launcher-settings.json");
    if (const auto* error = std::get_if<std::string>(&file)) {
        data.add_failure(S::shortcut, *error);
        return;
    }
    const auto* value = std::get_if<json::JsonValue>(&file);
    if (value == nullptr) return;
    const struct {
        std::string_view name;
        SnapshotSection section;
        std::optional<GlobalShortcut> LegacyData::*member;
    } hotkeys[] = {
        {"all", S::shortcut, &LegacyData::shortcut},
        {"content", S::contentShortcut, &LegacyData::content_shortcut},
        {"browser", S::browserShortcut, &LegacyData::browser_shortcut},
    };
    const json::JsonValue* disabled_list = member(*value, "disabled");
    const json::JsonValue* shortcuts = member(*value, "shortcuts");
    for (const auto& hotkey : hotkeys) {
        bool disabled = false;
        if (disabled_list != nullptr && disabled_list->is_array())
            for (const json::JsonValue& name : disabled_list->as_array())
                if (name.is_string() && name.as_string() == hotkey.name) disabled = true;
        const json::JsonValue* text = shortcuts != nullptr ? member(*shortcuts, hotkey.name) : nullptr;
        if (text != nullptr && text->is_string()) {
            if (auto combination = parse_key_combination(text->as_string()))
                data.*hotkey.member = GlobalShortcut{std::move(*combination), !disabled};
            else
                data.add_failure(hotkey.section, std::string(shortcut_parse_error_prefix) + text->as_string());
        } else if (disabled) {
            data.*hotkey.member = GlobalShortcut{std::nullopt, false};
        }
    }
}

void read_search_preferences(const std::filesystem::path& folder, LegacyData& data) {
    ProfileFile file = read_legacy_json_file(folder, "native-search-preferences.json");
    if (std::holds_alternative<ProfileFileAbsent>(file)) {
        ProfileFile launcher = read_legacy_json_file(folder, "launcher-settings.json");
        if (const auto* value = std::get_if<json::JsonValue>(&launcher)) data.categories = windows_categories(*value);
        return;
    }
    if (const auto* error = std::get_if<std::string>(&file)) {
        data.add_failure(S::categories, *error);
        return;
    }
    const json::JsonValue& value = std::get<json::JsonValue>(file);
    data.categories = windows_categories(value);
    json::JsonArray records;
    if (const json::JsonValue* searches = member(value, "searches"); searches != nullptr && searches->is_array())
        for (const json::JsonValue& search : searches->as_array())
            if (search.is_string())
                records.push_back(json::JsonValue(json::JsonObject{{"text", search, json::no_offset},
                                                                   {"contentHistory", json::JsonValue(false),
                                                                    json::no_offset}}));
    if (records.empty()) return;
    auto text = json::to_json_compact(
        json::JsonValue(json::JsonObject{{"searches", json::JsonValue(std::move(records)), json::no_offset}}));
    if (!text) {
        data.add_failure(S::history, text.error().text());
        return;
    }
    auto history = parse_windows_history(*text);
    if (history) data.history = std::move(*history);
    else data.add_failure(S::history, history.error().text());
}

void read_explorer_shortcuts(const std::filesystem::path& folder, LegacyData& data) {
    import_native_file(folder, "native-browser-shortcuts.json", S::explorerShortcuts, data,
                       [](LegacyData& d, const json::JsonValue& value) -> std::optional<std::string> {
                           auto shortcuts = convert_windows_shortcuts(value);
                           if (!shortcuts) return std::move(shortcuts.error());
                           d.explorer_shortcuts = std::move(*shortcuts);
                           return std::nullopt;
                       });
    if (data.explorer_shortcuts || data.failure(S::explorerShortcuts) != nullptr) return;
    std::error_code error;
    const bool traces = has_windows_profile_files(folder) ||
                        std::filesystem::is_regular_file(folder / "content-search/desktop-index-v1.sqlite", error);
    if (!traces) return;
    // The earlier application was used with its built-in keys: carry over
    // those that differ from the program's.
    const json::JsonValue defaults(json::JsonObject{{"profile", json::JsonValue("windows"), json::no_offset},
                                                    {"base", json::JsonValue("windows"), json::no_offset},
                                                    {"custom", json::JsonValue(json::JsonObject{}), json::no_offset}});
    auto shortcuts = convert_windows_shortcuts(defaults);
    if (shortcuts) data.explorer_shortcuts = std::move(*shortcuts);
    else data.add_failure(S::explorerShortcuts, std::move(shortcuts.error()));
}

void read_index(const std::filesystem::path& folder, const std::optional<LegacyIndex>& from_caller, LegacyData& data) {
    LegacyIndex index;
    if (from_caller) {
        index = *from_caller;
    } else {
        ProfileFile file = read_legacy_json_file(folder, "content-search/index-settings-v1.json");
        const auto* value = std::get_if<json::JsonValue>(&file);
        if (value == nullptr) return;
        if (const json::JsonValue* roots = member(*value, "roots"); roots != nullptr && roots->is_array())
            for (const json::JsonValue& root : roots->as_array())
                if (const json::JsonValue* path = member(root, "path"); path != nullptr && path->is_string())
                    index.roots.push_back(path->as_string());
        if (const json::JsonValue* excluded = member(*value, "excluded"); excluded != nullptr && excluded->is_array())
            for (const json::JsonValue& entry : excluded->as_array())
                if (entry.is_string()) index.excluded.push_back(entry.as_string());
        if (const json::JsonValue* live = member(*value, "live"); live != nullptr && live->is_bool())
            index.live = live->as_bool();
    }
    data.index_live = index.live;
    if (!index.roots.empty() || !index.excluded.empty() || index.live == false) data.index = std::move(index);
}

} // namespace

ProfileFile read_legacy_json_file(const std::filesystem::path& folder, std::string_view name) {
    auto bytes = read_regular_file((folder / name).native(), max_profile_file_size, FinalLink::follow);
    if (!bytes) {
        const FsError& error = bytes.error();
        if (error.code == ENOENT || error.code == ENOTDIR) return ProfileFileAbsent{};
        if (error.text_row == text::file_too_large) return fmt::format("{}이 너무 큼", name);
        return error.display_text();
    }
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto value = json::parse_json_value(text);
    if (!value) return fmt::format("{}: {}", name, value.error().text());
    return std::move(*value);
}

void import_native_file(const std::filesystem::path& folder, std::string_view name, SnapshotSection section,
                        LegacyData& data, const ProfileReader& reader) {
    ProfileFile file = read_legacy_json_file(folder, name);
    if (const auto* error = std::get_if<std::string>(&file)) {
        data.add_failure(section, *error);
    } else if (const auto* value = std::get_if<json::JsonValue>(&file)) {
        if (auto failure = reader(data, *value)) data.add_failure(section, std::move(*failure));
    }
}

bool has_windows_profile_files(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return false;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) return false;
        const std::string name = it->path().filename().native();
        if ((name.size() >= 12 && name.starts_with("native-") && name.ends_with(".json")) || name == "file-tags.json")
            return true;
    }
    return false;
}

std::expected<std::vector<std::string>, std::string> windows_string_list(const json::JsonValue& value) {
    auto list = json::from_json_value<std::vector<std::string>>(value);
    if (!list) return std::unexpected(list.error().text());
    return std::move(*list);
}

std::optional<Categories> windows_categories(const json::JsonValue& value) {
    const json::JsonValue* categories = member(value, "categories");
    if (categories == nullptr || !categories->is_object()) return std::nullopt;
    auto flag = [&](std::string_view key) {
        const json::JsonValue* entry = categories->find(key);
        return entry == nullptr || !entry->is_bool() || entry->as_bool();
    };
    return Categories{flag("command"), flag("app"), flag("file"), flag("folder")};
}

std::optional<std::string> legacy_tag_name(std::string_view text) {
    if (text.size() > 4 && text.starts_with("name:")) {
        std::string name = clean_tag_name(text.substr(5));
        if (name.empty()) return std::nullopt;
        return name;
    }
    static constexpr std::string_view colours[] = {"Gray", "Green", "Red", "Blue", "Purple", "Yellow", "Orange"};
    for (std::string_view colour : colours)
        if (equal_ignoring_ascii_case(text, colour)) return std::string(colour);
    return std::nullopt;
}

std::optional<std::string> read_native_quick_links(LegacyData& data, const json::JsonValue& value) {
    auto links = json::from_json_value<std::vector<Link>>(value);
    if (!links) return links.error().text();
    std::vector<QuickLink> list;
    for (Link& link : *links)
        list.push_back({std::move(link.Id), std::move(link.Name), std::move(link.Target),
                        std::move(link.ApplicationPath), link.Icon.value_or(std::string(default_link_type))});
    data.quick_links = std::move(list);
    return std::nullopt;
}

std::optional<std::string> read_native_file_tags(LegacyData& data, const json::JsonValue& value) {
    if (!value.is_array()) return std::string("태그 파일이 배열이 아님");
    std::vector<Tagged> files;
    for (const json::JsonValue& entry : value.as_array()) {
        if (!entry.is_array() || entry.as_array().size() != 2) continue;
        const json::JsonValue& path = entry.as_array()[0];
        const json::JsonValue& tags = entry.as_array()[1];
        if (!path.is_string() || !tags.is_array()) continue;
        std::vector<std::string> names;
        for (const json::JsonValue& tag : tags.as_array()) {
            if (!tag.is_string()) continue;
            auto name = legacy_tag_name(tag.as_string());
            if (name && std::ranges::find(names, *name) == names.end()) names.push_back(std::move(*name));
        }
        if (names.empty()) continue;
        std::erase_if(files, [&](const Tagged& file) { return equal_ignoring_ascii_case(file.path, path.as_string()); });
        files.push_back({path.as_string(), std::move(names)});
    }
    data.file_tags = std::move(files);
    return std::nullopt;
}

std::optional<std::string> read_native_workspaces(LegacyData& data, const json::JsonValue& value) {
    if (!value.is_array()) return std::string("작업공간 파일이 배열이 아님");
    std::vector<LegacyWorkspace> workspaces;
    std::size_t position = 0;
    while (auto workspace = next_legacy_workspace(value.as_array(), position)) workspaces.push_back(std::move(*workspace));
    data.workspaces = std::move(workspaces);
    return std::nullopt;
}

std::optional<LegacyWorkspace> next_legacy_workspace(const json::JsonArray& elements, std::size_t& position) {
    while (position < elements.size()) {
        auto workspace = json::from_json_value<Workspace>(elements[position++]);
        if (!workspace) continue;
        auto layout = layout_name(workspace->Layout);
        if (!layout) continue;
        LegacyWorkspace legacy{std::move(workspace->Id), std::move(workspace->Name), std::move(workspace->Tabs),
                               workspace->ActiveIndex, std::string(*layout), std::move(workspace->View), {},
                               std::move(workspace->Sort), workspace->Descending, workspace->Hidden};
        for (Peer& peer : workspace->Peers)
            legacy.peers.push_back({std::move(peer.Path), std::move(peer.Mode), std::move(peer.Filter)});
        return legacy;
    }
    return std::nullopt;
}

std::expected<History, json::JsonError> parse_windows_history(std::string_view text) {
    auto value = json::parse_json_value(text);
    if (!value) return std::unexpected(std::move(value.error()));
    History history;
    if (!value->is_object()) return history;
    if (const json::JsonValue* uses = value->find("uses"); uses != nullptr && uses->is_array()) {
        for (auto it = uses->as_array().rbegin(); it != uses->as_array().rend(); ++it) {
            if (!it->is_object()) continue;
            const json::JsonValue* key = it->find("id");
            if (key == nullptr) key = it->find("path");
            if (key == nullptr || !key->is_string()) continue;
            Use use{1, mac_use_never, {}};
            if (const json::JsonValue* count = it->find("useCount"); count != nullptr && count->is_number()) {
                const double n = count->as_double();
                if (std::isfinite(n) && n > 0) use.count = static_cast<std::uint32_t>(std::min(std::floor(n), 4294967295.0));
            }
            if (const json::JsonValue* last = it->find("lastUsed"); last != nullptr && last->is_number())
                if (std::isfinite(last->as_double())) use.last = last->as_double() / 1000;
            history.uses[key->as_string()] = std::move(use);
        }
    }
    if (const json::JsonValue* searches = value->find("searches"); searches != nullptr && searches->is_array()) {
        for (const json::JsonValue& search : searches->as_array()) {
            if (history.searches.size() == 20) break;
            const json::JsonValue* search_text = member(search, "text");
            // The switch is "content" in the launcher history, "contentHistory"
            // in the records built from the search preferences.
            const json::JsonValue* content = member(search, "content");
            if (content == nullptr) content = member(search, "contentHistory");
            if (search_text == nullptr || !search_text->is_string() || content == nullptr || !content->is_bool()) continue;
            history.searches.push_back({search_text->as_string(), content->as_bool()});
        }
    }
    if (const json::JsonValue* hidden = value->find("hiddenApps"); hidden != nullptr && hidden->is_array())
        for (const json::JsonValue& app : hidden->as_array())
            if (app.is_string()) history.hidden_suggestions.insert(app.as_string());
    return history;
}

std::optional<std::string> convert_windows_accelerator(std::string_view accelerator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = accelerator.find('+', start);
        parts.push_back(accelerator.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    bool alt = false, shift = false, cmd = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "Alt") alt = true;
        else if (parts[i] == "Shift") shift = true;
        else if (parts[i] == "Ctrl") cmd = true;
        else return std::nullopt;
    }
    static constexpr std::pair<std::string_view, std::string_view> words[] = {
        {"Enter", "return"},     {"Space", "space"},      {"Delete", "forwarddelete"}, {"Backspace", "delete"},
        {"ArrowUp", "up"},       {"ArrowDown", "down"},   {"ArrowLeft", "left"},       {"ArrowRight", "right"},
        {"BracketLeft", "["},    {"BracketRight", "]"}};
    const std::string_view key = parts.back();
    std::string name;
    for (const auto& [word, program] : words)
        if (key == word) name = program;
    if (name.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(key.data() + std::min<std::size_t>(1, key.size()),
                                                  key.data() + key.size(), number);
        const bool function_key = key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && error == std::errc{} &&
                                  end == key.data() + key.size() && number >= 1 && number <= 12;
        const bool single = key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]));
        if (!function_key && !single) return std::nullopt;
        for (char c : key) name += ascii_lower(c);
    }
    std::string text;
    if (alt) text += "alt+";
    if (shift) text += "shift+";
    if (cmd) text += "cmd+";
    return canonical(text + name);
}

std::expected<LegacyExplorerShortcuts, std::string> convert_windows_shortcuts(const json::JsonValue& document) {
    auto text_of = [&](std::string_view key) -> std::string {
        const json::JsonValue* value = member(document, key);
        return value != nullptr && value->is_string() ? value->as_string() : "windows";
    };
    std::string profile = text_of("profile");
    std::string base = text_of("base");
    const json::JsonValue* custom = member(document, "custom");
    const bool valid = document.is_object() && (profile == "mac" || profile == "custom" || profile == "windows") &&
                       (base == "mac" || base == "windows") && custom != nullptr && custom->is_object();
    if (!valid) {
        profile = "windows";
        base = "windows";
        custom = nullptr;
    }
    const std::string flavour = profile == "custom" ? base : profile;
    ShortcutOverrides overrides;
    if (profile == "custom" && custom != nullptr)
        for (const json::JsonMember& entry : custom->as_object()) {
            if (!entry.value.is_string()) continue;
            const std::string action = entry.key == "tags" ? "addTags" : entry.key;
            auto converted = convert_windows_accelerator(entry.value.as_string());
            if (!converted) return std::unexpected(fmt::format("{} 단축키를 옮길 수 없음: {}", action, entry.value.as_string()));
            overrides.set("custom." + action, std::move(*converted));
        }
    for (const DefaultRow& row : default_rows) {
        const std::string key = override_key(row.action);
        if (overrides.find(key) != nullptr) continue;
        const std::string_view legacy = flavour == "mac" ? row.legacy_mac : row.legacy_windows;
        auto converted = convert_windows_accelerator(legacy);
        if (!converted) return std::unexpected(fmt::format("{} 기본 키를 옮길 수 없음: {}", row.action, legacy));
        const std::string_view program = flavour == "mac" ? row.program_mac : row.program_windows;
        if (!program.empty() && canonical(program) == converted) continue;
        overrides.set(key, std::move(*converted));
    }
    json::JsonObject members;
    for (const auto& [key, text] : overrides.entries) members.push_back({key, json::JsonValue(text), json::no_offset});
    json::JsonObject object{{"profile", json::JsonValue(overrides.entries.empty() ? profile : "custom"), json::no_offset},
                            {"overrides", json::JsonValue(std::move(members)), json::no_offset},
                            {"customBase", json::JsonValue(flavour), json::no_offset}};
    auto shortcuts = json::from_json_value<Shortcuts>(json::JsonValue(std::move(object)));
    if (!shortcuts) return std::unexpected(shortcuts.error().text());
    LegacyExplorerShortcuts legacy{shortcuts->profile, {}, shortcuts->customBase};
    for (const auto& [key, text] : shortcuts->overrides.entries) legacy.overrides[key] = text;
    return legacy;
}

LegacyData import_windows_profile(const std::filesystem::path& folder, const std::optional<LegacyIndex>& index) {
    LegacyData data;
    data.source = LegacySource::windows;
    data.location = base::utf8_lossy(folder.native());
    read_launcher_hotkeys(folder, data);
    read_search_preferences(folder, data);
    import_native_file(folder, "native-quick-links.json", S::quickLinks, data, read_native_quick_links);
    read_string_list_file(folder, "sidebar-favorites.json", S::favorites, &LegacyData::favorites, data);
    read_explorer_shortcuts(folder, data);
    import_native_file(folder, "file-tags.json", S::fileTags, data, read_native_file_tags);
    import_native_file(folder, "native-workspaces.json", S::workspaces, data, read_native_workspaces);
    read_string_list_file(folder, "native-file-shelf.json", S::fileShelf, &LegacyData::file_shelf, data);
    read_string_list_file(folder, "native-recent-servers.json", S::recentServers, &LegacyData::recent_servers, data);
    read_index(folder, index, data);
    return data;
}

} // namespace vorna::core
