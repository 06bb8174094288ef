#include "core/migration/mac_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "base/file_url.h"
#include "base/utf8.h"
#include "core/json/json_record.h"
#include "core/path/path.h"
#include "core/shortcuts/key_combination.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/view_state/view_state_file.h"

namespace vorna::core {
namespace {

using S = SnapshotSection;

// A path the earlier application kept as a file URL; its records are UTF-8
// text, and so are the ones it becomes.
std::optional<std::string> recorded_path(std::string_view url) {
    std::optional<std::string> path = base::file_url_to_path(url);
    if (path && !base::is_valid_utf8(*path)) return std::nullopt;
    return path;
}

// The hotkey document inside the data value.
struct LauncherKey {
    std::uint32_t modifiers = 0;
    std::uint32_t code = 0;
};

inline auto json_form(json::Of<LauncherKey>) {
    return json::record<LauncherKey>("struct LauncherKey", json::field("modifiers", &LauncherKey::modifiers),
                                     json::field("code", &LauncherKey::code));
}

// One quick link of "launcherQuickLinks".
struct MacLink {
    std::string id;
    std::string name;
    std::string target;
    std::string application_path;
    std::optional<std::string> icon;
};

inline auto json_form(json::Of<MacLink>) {
    using json::field;
    return json::record<MacLink>("struct Link", field("id", &MacLink::id), field("name", &MacLink::name, ""),
                                 field("target", &MacLink::target, ""),
                                 field("applicationPath", &MacLink::application_path, ""),
                                 field("icon", &MacLink::icon));
}

// One element of "savedWorkspacesV1".
struct Saved {
    std::string id;
    std::string name;
    std::vector<std::string> tabs;
    std::uint64_t activeIndex = 0;
    std::string layout;
    std::vector<std::string> peers;
    std::vector<std::string> modes;
    std::vector<std::string> filters;
};

inline auto json_form(json::Of<Saved>) {
    using json::field;
    return json::record<Saved>("struct Saved", field("id", &Saved::id, ""), field("name", &Saved::name),
                               field("tabs", &Saved::tabs), field("activeIndex", &Saved::activeIndex),
                               field("layout", &Saved::layout), field("peers", &Saved::peers),
                               field("modes", &Saved::modes), field("filters", &Saved::filters));
}

struct MacHistory {
    MacUsageMap uses;
    std::optional<std::vector<EarlierSearch>> searches;
    std::optional<std::vector<std::string>> hidden_suggestions;
};

inline auto json_form(json::Of<MacHistory>) {
    using json::field;
    return json::record<MacHistory>("struct MacHistory", field("uses", &MacHistory::uses, json::record_default),
                                    field("searches", &MacHistory::searches),
                                    field("hiddenSuggestions", &MacHistory::hidden_suggestions));
}

constexpr std::array<std::string_view, 127> key_names = [] {
    std::array<std::string_view, 127> names{};
    const std::pair<int, std::string_view> table[] = {
        {0, "a"},    {1, "s"},     {2, "d"},      {3, "f"},      {4, "h"},         {5, "g"},         {6, "z"},
        {7, "x"},    {8, "c"},     {9, "v"},      {11, "b"},     {12, "q"},        {13, "w"},        {14, "e"},
        {15, "r"},   {16, "y"},    {17, "t"},     {18, "1"},     {19, "2"},        {20, "3"},        {21, "4"},
        {22, "6"},   {23, "5"},    {24, "equal"}, {25, "9"},     {26, "7"},        {27, "minus"},    {28, "8"},
        {29, "0"},   {30, "bracketright"},        {31, "o"},     {32, "u"},        {33, "bracketleft"},
        {34, "i"},   {35, "p"},    {36, "enter"}, {37, "l"},     {38, "j"},        {39, "quote"},    {40, "k"},
        {41, "semicolon"},         {42, "backslash"},            {43, "comma"},    {44, "slash"},    {45, "n"},
        {46, "m"},   {47, "period"},              {48, "tab"},   {49, "space"},    {50, "backquote"},
        {51, "backspace"},         {53, "escape"}, {64, "f17"},  {79, "f18"},      {80, "f19"},      {90, "f20"},
        {96, "f5"},  {97, "f6"},   {98, "f7"},    {99, "f3"},    {100, "f8"},      {101, "f9"},      {103, "f11"},
        {105, "f13"}, {106, "f16"}, {107, "f14"}, {109, "f10"},  {111, "f12"},     {113, "f15"},     {115, "home"},
        {118, "f4"}, {119, "end"}, {120, "f2"},   {122, "f1"},   {123, "left"},    {124, "right"},   {125, "down"},
        {126, "up"},
    };
    for (const auto& [code, name] : table) names[static_cast<std::size_t>(code)] = name;
    return names;
}();

std::string trim_slashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path.empty() ? std::string("/") : std::string(path);
}

const PlistValue* dictionary_at(const PlistValue& top, std::string_view key) {
    const PlistValue* value = top.find(key);
    return value != nullptr && value->get<PlistDictionary>() != nullptr ? value : nullptr;
}

const std::string* data_at(const PlistValue& top, std::string_view key) {
    const PlistValue* value = top.find(key);
    if (value == nullptr) return nullptr;
    const auto* data = value->get<PlistData>();
    return data == nullptr ? nullptr : &data->bytes;
}

std::optional<bool> bool_at(const PlistValue& top, std::string_view key) {
    const PlistValue* value = top.find(key);
    if (value == nullptr || value->get<bool>() == nullptr) return std::nullopt;
    return *value->get<bool>();
}

std::optional<std::string> string_at(const PlistValue& top, std::string_view key) {
    const PlistValue* value = top.find(key);
    if (value == nullptr || value->get<std::string>() == nullptr) return std::nullopt;
    return *value->get<std::string>();
}

// A number the earlier application stored as a real or an integer.
std::optional<double> number_of(const PlistValue* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* real = value->get<double>()) return *real;
    if (const auto* integer = value->get<PlistInteger>()) {
        if (auto signed_value = integer->as_signed()) return static_cast<double>(*signed_value);
    }
    return std::nullopt;
}

void read_hotkeys(const PlistValue& top, LegacyData& data) {
    const struct {
        std::string_view key;
        std::string_view flag;
        SnapshotSection section;
        std::optional<GlobalShortcut> LegacyData::*member;
    } hotkeys[] = {
        {"launcherKey", "launcherEnabled", S::shortcut, &LegacyData::shortcut},
        {"contentHotkeyKey", "contentHotkeyEnabled", S::contentShortcut, &LegacyData::content_shortcut},
        {"browserHotkeyKey", "browserHotkeyEnabled", S::browserShortcut, &LegacyData::browser_shortcut},
    };
    for (const auto& hotkey : hotkeys) {
        auto shortcut = mac_global_shortcut(top, hotkey.key, hotkey.flag);
        if (!shortcut) data.add_failure(hotkey.section, std::move(shortcut.error()));
        else data.*hotkey.member = std::move(*shortcut);
    }
}

void read_quick_links(const PlistValue& top, LegacyData& data) {
    const std::string* bytes = data_at(top, "launcherQuickLinks");
    if (bytes == nullptr) return;
    auto links = json::from_json_slice<std::vector<MacLink>>(*bytes);
    if (!links) {
        data.add_failure(S::quickLinks, links.error().text());
        return;
    }
    std::vector<QuickLink> list;
    for (MacLink& link : *links)
        list.push_back({std::move(link.id), std::move(link.name), std::move(link.target),
                        std::move(link.application_path), link.icon.value_or(std::string(default_link_type))});
    data.quick_links = std::move(list);
}

void read_favorites(const PlistValue& top, std::optional<std::string_view> home, LegacyData& data) {
    auto pins = plist_string_list(top, "pins");
    auto hidden = plist_string_list(top, "hiddenDefaultFavorites");
    if (!pins && !hidden) return;
    const std::vector<std::string> hidden_list = hidden.value_or(std::vector<std::string>{});
    std::unordered_set<std::string> produced;
    std::vector<std::string> favorites;
    auto produce = [&](std::string path) {
        if (produced.insert(path).second) favorites.push_back(std::move(path));
    };
    for (std::string& path : mac_default_favorites(home))
        if (std::ranges::find(hidden_list, path) == hidden_list.end()) produce(std::move(path));
    for (const std::string& pin : pins.value_or(std::vector<std::string>{}))
        produce(trim_slashes(pin));
    data.favorites = std::move(favorites);
}

void read_sidebar(const PlistValue& top, LegacyData& data) {
    const PlistValue* width_value = top.find("sidebarWidth");
    std::optional<double> width;
    if (width_value != nullptr) {
        if (const auto* real = width_value->get<double>()) width = *real;
        else if (const auto* integer = width_value->get<PlistInteger>())
            width = integer->is_signed ? static_cast<double>(static_cast<std::int64_t>(integer->bits))
                                       : static_cast<double>(integer->bits);
    }
    auto collapsed = string_at(top, "sidebarCollapsedSections");
    if (!width && !collapsed) return;
    data.sidebar = SidebarSettings{width ? static_cast<float>(*width) : default_sidebar_width,
                                   collapsed.value_or(std::string())};
}

void read_explorer_shortcuts(const PlistValue& top, LegacyData& data) {
    std::optional<std::string> profile = string_at(top, "shortcutProfile");
    if (profile && *profile != "windows" && *profile != "custom") profile = "mac";
    std::optional<std::string> base = string_at(top, "shortcutCustomBase");
    if (base && *base != "windows" && *base != "mac") base.reset();
    std::map<std::string, std::string> overrides;
    if (const PlistValue* dictionary = dictionary_at(top, "shortcutOverrides"))
        for (const PlistMember& member : *dictionary->get<PlistDictionary>())
            if (const auto* text = member.value.get<std::string>()) overrides[member.key] = *text;
    if (!profile && !base && overrides.empty()) return;
    if (!profile) profile = "mac";
    if (!base && *profile != "custom") {
        // Overrides kept under the profile's own prefix are the user's
        // bindings of a custom profile built on that one.
        const std::string prefix = *profile + ".";
        std::vector<std::pair<std::string, std::string>> carried;
        for (const auto& [key, text] : overrides)
            if (key.starts_with(prefix)) carried.emplace_back("custom." + key.substr(prefix.size()), text);
        if (!carried.empty()) {
            for (auto& [key, text] : carried) overrides[key] = text;
            base = *profile;
            profile = "custom";
        }
    }
    json::JsonObject members;
    for (const auto& [key, text] : overrides) members.push_back({key, json::JsonValue(text), json::no_offset});
    json::JsonObject object{{"profile", json::JsonValue(*profile), json::no_offset},
                            {"overrides", json::JsonValue(std::move(members)), json::no_offset},
                            {"customBase", base ? json::JsonValue(*base) : json::JsonValue(nullptr), json::no_offset}};
    auto shortcuts = json::from_json_value<Shortcuts>(json::JsonValue(std::move(object)));
    if (!shortcuts) {
        data.add_failure(S::explorerShortcuts, shortcuts.error().text());
        return;
    }
    LegacyExplorerShortcuts legacy{shortcuts->profile, {}, shortcuts->customBase};
    for (const auto& [key, text] : shortcuts->overrides.entries) legacy.overrides[key] = text;
    data.explorer_shortcuts = std::move(legacy);
}

void read_view_state(const PlistValue& top, LegacyData& data) {
    const std::optional<bool> shared = bool_at(top, "usesSharedFolderView");
    const PlistValue* modes = dictionary_at(top, "folderViews");
    const PlistValue* tiles = dictionary_at(top, "folderTileSizes");
    const PlistValue* sorts = dictionary_at(top, "folderSortOrders");
    if (!shared && modes == nullptr && tiles == nullptr && sorts == nullptr) return;
    std::set<std::string> keys;
    for (const PlistValue* dictionary : {modes, tiles, sorts})
        if (dictionary != nullptr)
            for (const PlistMember& member : *dictionary->get<PlistDictionary>())
                if (!member.key.empty()) keys.insert(member.key);
    json::JsonObject folders;
    for (const std::string& key : keys) {
        std::string folder_key = path_key(key);
        json::JsonValue settings = mac_folder_view_settings(modes, tiles, sorts, key);
        auto same = std::ranges::find(folders, folder_key, &json::JsonMember::key);
        if (same != folders.end()) same->value = std::move(settings);
        else folders.push_back({std::move(folder_key), std::move(settings), json::no_offset});
    }
    json::JsonObject object{{"shared", json::JsonValue(shared.value_or(false)), json::no_offset},
                            {"common", mac_folder_view_settings(modes, tiles, sorts, ""), json::no_offset},
                            {"folders", json::JsonValue(std::move(folders)), json::no_offset}};
    auto state = json::from_json_value<ViewState>(json::JsonValue(std::move(object)));
    if (!state) {
        data.add_failure(S::viewState, state.error().text());
        return;
    }
    data.view_state = ViewState::sanitize(std::move(*state));
}

void read_used_tags(const PlistValue& top, LegacyData& data) {
    auto added = plist_string_list(top, "addedFinderTags");
    if (!added) return;
    std::vector<std::string> names;
    for (auto it = added->rbegin(); it != added->rend() && names.size() < 100; ++it)
        if (!it->empty() && std::ranges::find(names, *it) == names.end()) names.push_back(*it);
    data.used_tags = std::move(names);
}

void read_index(const PlistValue& top, LegacyData& data) {
    auto excluded = plist_string_list(top, "contentExcludedPaths");
    const std::optional<bool> live = bool_at(top, "contentLiveIndex");
    if (excluded || live == false) data.index = LegacyIndex{{}, excluded.value_or(std::vector<std::string>{}), live};
    data.index_live = live;
}

void read_workspaces(const PlistValue& top, LegacyData& data) {
    const std::string* bytes = data_at(top, "savedWorkspacesV1");
    if (bytes == nullptr) return;
    auto elements = json::from_json_slice<std::vector<json::JsonValue>>(*bytes);
    if (!elements) {
        data.add_failure(S::workspaces, elements.error().text());
        return;
    }
    std::vector<LegacyWorkspace> workspaces;
    for (const json::JsonValue& element : *elements)
        if (auto workspace = legacy_workspace_from_saved(element)) workspaces.push_back(std::move(*workspace));
    data.workspaces = std::move(workspaces);
}

void read_file_shelf(const PlistValue& top, LegacyData& data) {
    const std::string* bytes = data_at(top, "fileShelfV1");
    if (bytes == nullptr) return;
    auto addresses = json::from_json_slice<std::vector<std::string>>(*bytes);
    if (!addresses) {
        data.add_failure(S::fileShelf, addresses.error().text());
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& address : *addresses)
        if (auto path = recorded_path(address)) paths.push_back(std::move(*path));
    data.file_shelf = std::move(paths);
}

} // namespace

std::optional<std::vector<std::string>> plist_string_list(const PlistValue& dictionary, std::string_view key) {
    const PlistValue* value = dictionary.find(key);
    if (value == nullptr || value->get<PlistArray>() == nullptr) return std::nullopt;
    std::vector<std::string> texts;
    for (const PlistValue& item : *value->get<PlistArray>())
        if (const auto* text = item.get<std::string>()) texts.push_back(*text);
    return texts;
}

std::vector<std::string> mac_default_favorites(std::optional<std::string_view> home) {
    std::vector<std::string> favorites{"/Applications"};
    if (!home) return favorites;
    std::string_view folder = *home;
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    for (std::string_view name : {"Desktop", "Documents", "Downloads"})
        favorites.push_back(fmt::format("{}/{}", folder, name));
    return favorites;
}

std::optional<std::string_view> mac_key_name(std::uint32_t code) {
    if (code >= key_names.size() || key_names[code].empty()) return std::nullopt;
    return key_names[code];
}

std::expected<KeyCombination, std::string> mac_key_combination(std::uint32_t code, std::uint32_t modifiers) {
    auto name = mac_key_name(code);
    if (!name) return std::unexpected(fmt::format("옮길 수 없는 키 코드 {}", code));
    KeyCombination combination;
    combination.key = std::string(*name);
    combination.ctrl = (modifiers & 4096) != 0;
    combination.alt = (modifiers & 2048) != 0;
    combination.shift = (modifiers & 512) != 0;
    combination.cmd = (modifiers & 256) != 0;
    const std::string text = combination.to_text();
    auto parsed = parse_key_combination(text);
    if (!parsed || *parsed != combination) return std::unexpected(fmt::format("단축키로 쓸 수 없는 조합 {}", text));
    return combination;
}

std::expected<std::optional<GlobalShortcut>, std::string>
mac_global_shortcut(const PlistValue& dictionary, std::string_view key, std::string_view enabled_key) {
    const std::optional<bool> enabled = bool_at(dictionary, enabled_key);
    const PlistValue* value = dictionary.find(key);
    if (value == nullptr) {
        if (!enabled) return std::optional<GlobalShortcut>();
        return GlobalShortcut{std::nullopt, *enabled};
    }
    const auto* data = value->get<PlistData>();
    if (data == nullptr) return std::unexpected(std::string("단축키 값이 Data가 아님"));
    auto document = json::from_json_slice<LauncherKey>(data->bytes);
    if (!document) return std::unexpected(document.error().text());
    auto combination = mac_key_combination(document->code, document->modifiers);
    if (!combination) return std::unexpected(std::move(combination.error()));
    return GlobalShortcut{std::move(*combination), enabled.value_or(true)};
}

std::optional<LegacyWorkspace> legacy_workspace_from_saved(const json::JsonValue& value) {
    auto saved = json::from_json_value<Saved>(value);
    if (!saved) return std::nullopt;
    LegacyWorkspace workspace{std::move(saved->id), std::move(saved->name), {}, saved->activeIndex,
                              std::move(saved->layout), std::nullopt, {}, std::nullopt, false, false};
    for (const std::string& tab : saved->tabs) {
        auto path = recorded_path(tab);
        if (!path) return std::nullopt;
        workspace.tabs.push_back(std::move(*path));
    }
    std::vector<std::string> peers;
    for (const std::string& peer : saved->peers) {
        auto path = recorded_path(peer);
        if (!path) return std::nullopt;
        peers.push_back(std::move(*path));
    }
    if (workspace.tabs.empty() || peers.size() != 3 || saved->modes.size() != 3 || saved->filters.size() != 3)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        workspace.peers.push_back({std::move(peers[i]), std::move(saved->modes[i]), std::move(saved->filters[i])});
    return workspace;
}

json::JsonValue mac_folder_view_settings(const PlistValue* modes, const PlistValue* tile_sizes,
                                         const PlistValue* sort_orders, std::string_view folder) {
    std::string mode = "details";
    if (modes != nullptr)
        if (const PlistValue* value = modes->find(folder))
            if (const auto* text = value->get<std::string>()) {
                static constexpr std::pair<std::string_view, std::string_view> names[] = {
                    {"list", "list"},       {"tiles", "icons"},     {"details", "details"},
                    {"columns", "columns"}, {"grouped", "grouped"}, {"thumbnails", "gallery"}};
                for (const auto& [earlier, ours] : names)
                    if (*text == earlier) mode = ours;
            }
    double tile_size = default_tile_size;
    if (tile_sizes != nullptr)
        if (auto number = number_of(tile_sizes->find(folder))) tile_size = *number;
    std::string sort_key = "name";
    bool ascending = true;
    if (sort_orders != nullptr)
        if (const PlistValue* value = sort_orders->find(folder))
            if (const auto* descriptors = value->get<PlistArray>())
                for (const PlistValue& descriptor : *descriptors) {
                    if (descriptor.get<PlistDictionary>() == nullptr) continue;
                    auto column = string_at(descriptor, "column");
                    static constexpr std::string_view columns[] = {"name",    "kind",     "size",       "tags",
                                                                   "added",   "created",  "version",    "modified",
                                                                   "lastUsed", "description"};
                    if (!column || std::ranges::find(columns, *column) == std::end(columns)) continue;
                    sort_key = *column;
                    ascending = string_at(descriptor, "direction") != "desc";
                    break;
                }
    return json::JsonValue(json::JsonObject{
        {"mode", json::JsonValue(mode), json::no_offset},
        {"sortKey", json::JsonValue(sort_key), json::no_offset},
        {"ascending", json::JsonValue(ascending), json::no_offset},
        {"tileSize", std::isfinite(tile_size) ? json::JsonValue(tile_size) : json::JsonValue(nullptr), json::no_offset},
    });
}

std::expected<History, json::JsonError> parse_mac_history(std::string_view text) {
    auto mac = json::from_json_slice<MacHistory>(text);
    if (!mac) return std::unexpected(std::move(mac.error()));
    History history;
    for (const auto& [key, use] : mac->uses) history.uses[key] = use_from_mac_use(use);
    if (mac->searches) {
        for (EarlierSearch& earlier : *mac->searches) {
            if (history.searches.size() == 20) break;
            history.searches.push_back(std::move(earlier.search));
        }
    }
    if (mac->hidden_suggestions)
        history.hidden_suggestions = {mac->hidden_suggestions->begin(), mac->hidden_suggestions->end()};
    return history;
}

std::expected<LegacyData, std::string> import_mac_preferences(std::string_view bytes,
                                                              std::optional<std::string_view> home,
                                                              std::string_view path) {
    auto top = read_plist(bytes);
    if (!top) return std::unexpected(fmt::format(fmt::runtime(plist_unreadable_text), top.error()));
    if (top->get<PlistDictionary>() == nullptr) return std::unexpected(std::string(plist_top_not_dictionary_text));
    LegacyData data;
    data.source = LegacySource::mac;
    data.location = std::string(path);
    read_hotkeys(*top, data);
    if (auto categories = plist_string_list(*top, "launcherResultCategories")) {
        auto has = [&](std::string_view name) { return std::ranges::find(*categories, name) != categories->end(); };
        data.categories = Categories{has("commands"), has("apps"), has("files"), has("folders")};
    }
    if (const std::string* history = data_at(*top, "launcherHistory")) {
        auto read = parse_mac_history(*history);
        if (read) data.history = std::move(*read);
        else data.add_failure(S::history, read.error().text());
    }
    read_quick_links(*top, data);
    read_favorites(*top, home, data);
    read_sidebar(*top, data);
    read_explorer_shortcuts(*top, data);
    read_view_state(*top, data);
    data.in_place.push_back({S::fileTags, std::string(mac_tags_in_place_text)});
    read_used_tags(*top, data);
    read_index(*top, data);
    read_workspaces(*top, data);
    read_file_shelf(*top, data);
    if (auto servers = plist_string_list(*top, "remoteServerAddresses")) data.recent_servers = std::move(*servers);
    return data;
}

} // namespace vorna::core
