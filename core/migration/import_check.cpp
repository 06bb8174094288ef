#include "core/migration/import_check.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/migration/legacy_snapshot.h"
#include "core/migration/snapshot_adoption.h"
#include "core/path/path.h"
#include "core/remote/recent_servers.h"
#include "core/scope/root_lists.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/store/json_store.h"
#include "core/stores/favorites.h"
#include "core/stores/shelf.h"
#include "core/text/debug_form.h"
#include "core/view_state/view_state_file.h"
#include "core/workspace/saved_workspaces.h"

namespace vorna::core {
namespace {

namespace st = import_status;
using S = SnapshotSection;

struct Verdict {
    std::string label;
    bool ok = false;
};

template <class T> std::optional<T> load_or_none(const std::filesystem::path& path) {
    auto loaded = load_json_file<T>(path);
    if (!loaded || !*loaded) return std::nullopt;
    return std::move(**loaded);
}

std::string joined(const std::vector<std::string>& texts) {
    return fmt::format("{}", fmt::join(texts, ", "));
}

template <class T> std::vector<T> or_empty(const std::optional<std::vector<T>>& list) {
    return list ? *list : std::vector<T>{};
}

// The facts each check reads, loaded once per call.
struct Stores {
    std::filesystem::path folder;
    std::optional<Settings> settings;
    std::filesystem::path at(std::string_view relative) const { return folder / relative; }
};

Verdict check_shortcut(const Stores& stores, const std::optional<GlobalShortcut>& legacy,
                       std::optional<KeyCombination> Settings::*combination, bool Settings::*enabled) {
    if (!stores.settings) return {"None", false};
    const std::optional<KeyCombination>& stored = (*stores.settings).*combination;
    const bool stored_enabled = (*stores.settings).*enabled;
    std::optional<std::string> text = stored ? std::optional(stored->to_text()) : std::nullopt;
    Verdict verdict{debug_form(std::pair{text, stored_enabled}), false};
    verdict.ok = legacy && stored_enabled == legacy->enabled && stored == legacy->shortcut;
    return verdict;
}

std::string categories_label(const Categories& categories) {
    std::string out = "Some(";
    DebugRecord(out, "Categories")
        .field("commands", categories.commands)
        .field("apps", categories.apps)
        .field("files", categories.files)
        .field("folders", categories.folders);
    return out + ")";
}

Verdict check_file_tags(const Stores& stores, const LegacyData& data) {
    const TagIndex index = load_or_none<TagIndex>(stores.at("explorer/tags.json")).value_or(TagIndex{});
    const std::vector<Tagged> legacy = or_empty(data.file_tags);
    std::vector<std::string> different;
    for (const Tagged& file : legacy)
        if (index.tags_of(file.path) != file.tags) different.push_back(file.path);
    return {fmt::format("{} files, different: {}", legacy.size(), debug_form(different)), different.empty()};
}

std::vector<std::string> read_used_tags(const std::filesystem::path& path) {
    std::vector<std::string> tags;
    auto text = read_migration_file(path);
    if (!text) return tags;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) tags.emplace_back(line);
    }
    return tags;
}

Verdict check_explorer_shortcuts(const Stores& stores, const LegacyData& data) {
    const Shortcuts stored = load_shortcuts_or_default(stores.at("explorer/shortcuts.json"));
    Verdict verdict{std::string(shortcut_profile_display_name(stored.profile)), false};
    if (!data.explorer_shortcuts) return verdict;
    const LegacyExplorerShortcuts& legacy = *data.explorer_shortcuts;
    verdict.ok = stored.profile == legacy.profile && stored.customBase == legacy.custom_base &&
                 stored.overrides.entries.size() == legacy.overrides.size();
    for (const auto& [action, keys] : legacy.overrides) {
        const std::string* found = stored.overrides.find(action);
        if (found == nullptr || *found != keys) verdict.ok = false;
    }
    return verdict;
}

Verdict check_index_live(const Stores& stores, const LegacyData& data, bool index_imported,
                         const std::optional<LegacySnapshot>& snapshot) {
    if (index_imported) {
        const IndexSettings stored =
            load_or_none<IndexSettings>(stores.at("explorer/index-settings.json")).value_or(IndexSettings{});
        return {fmt::format("explorer/index-settings.json live={}", stored.live),
                data.index_live && *data.index_live == stored.live};
    }
    const SectionSize size = section_count(data, S::indexLive);
    return {fmt::format("{} {}", legacy_snapshot_path, debug_form(std::pair{size.held, size.count})),
            snapshot && snapshot->index_live == data.index_live};
}

Verdict check_section(S section, const Stores& stores, const LegacyData& data, bool index_imported,
                      const std::optional<LegacySnapshot>& snapshot) {
    switch (section) {
    case S::shortcut:
        return check_shortcut(stores, data.shortcut, &Settings::shortcut, &Settings::shortcut_enabled);
    case S::contentShortcut:
        return check_shortcut(stores, data.content_shortcut, &Settings::content_shortcut,
                              &Settings::content_shortcut_enabled);
    case S::browserShortcut:
        return check_shortcut(stores, data.browser_shortcut, &Settings::browser_shortcut,
                              &Settings::browser_shortcut_enabled);
    case S::categories: {
        if (!stores.settings) return {"None", false};
        return {categories_label(stores.settings->categories),
                data.categories && *data.categories == stores.settings->categories};
    }
    case S::history: {
        auto stored = load_or_none<History>(stores.at(launcher_history_file_name));
        return {fmt::format("{} uses", stored ? stored->uses.size() : 0),
                stored && data.history && *stored == *data.history};
    }
    case S::quickLinks: {
        const QuickLinks stored = load_or_none<QuickLinks>(stores.at(quick_links_file_name)).value_or(QuickLinks{});
        return {fmt::format("{} links", stored.items.size()), data.quick_links && stored.items == *data.quick_links};
    }
    case S::favorites: {
        const Favorites stored = load_or_none<Favorites>(stores.at("explorer/favorites.json")).value_or(Favorites{});
        return {joined(stored.folders), stored.folders == dedup_paths(or_empty(data.favorites))};
    }
    case S::sidebar: {
        const SidebarSettings stored = load_sidebar_settings(stores.at("explorer/sidebar.json"));
        std::string label;
        DebugRecord(label, "SidebarSettings").field("width", stored.width).field("collapsed", stored.collapsed);
        return {label, data.sidebar && *data.sidebar == stored};
    }
    case S::explorerShortcuts: return check_explorer_shortcuts(stores, data);
    case S::viewState: {
        const ViewState stored = load_view_state(stores.at("explorer/view-state.json"));
        return {fmt::format("shared={}", stored.shared), data.view_state && *data.view_state == stored};
    }
    case S::fileTags: return check_file_tags(stores, data);
    case S::usedTags: {
        const std::vector<std::string> stored = read_used_tags(stores.at("explorer/tags-used.txt"));
        return {joined(stored), data.used_tags && *data.used_tags == stored};
    }
    case S::index: {
        const IndexSettings stored =
            load_or_none<IndexSettings>(stores.at("explorer/index-settings.json")).value_or(IndexSettings{});
        return {fmt::format("{} folders", stored.folders.size()),
                data.index && index_settings_from_snapshot(*data.index) == stored};
    }
    case S::workspaces: {
        const std::vector<SavedWorkspace> expected = saved_workspaces_from_snapshot(or_empty(data.workspaces));
        auto stored = load_saved_workspaces(stores.at("explorer/saved-workspaces.json"));
        return {fmt::format("{} workspaces", expected.size()), stored && stored->items == expected};
    }
    case S::fileShelf: {
        const Shelf stored = load_or_none<Shelf>(stores.at("explorer/shelf.json")).value_or(Shelf{});
        std::vector<std::string> expected;
        add_unique_paths(expected, or_empty(data.file_shelf));
        return {fmt::format("{} files", stored.files.size()), stored.files == expected};
    }
    case S::recentServers: {
        const std::vector<std::string> stored =
            load_recent_servers(stores.at("explorer/recent-servers.json")).servers;
        return {joined(stored), stored == recent_servers_from_snapshot(or_empty(data.recent_servers))};
    }
    case S::indexLive: return check_index_live(stores, data, index_imported, snapshot);
    }
    return {};
}

} // namespace

std::vector<ImportCheck> verify_legacy_import(const LegacyData& data, const Report& report,
                                              const std::filesystem::path& data_folder) {
    const std::optional<LegacySnapshot> snapshot = read_legacy_snapshot(data_folder);
    bool index_imported = false;
    for (const ReportItem& item : report.items)
        if (item.item == S::index && std::holds_alternative<st::Imported>(item.state)) index_imported = true;
    Stores stores{data_folder, load_or_none<Settings>(data_folder / settings_file_name)};
    std::vector<ImportCheck> checks;
    for (const ReportItem& item : report.items) {
        if (!std::holds_alternative<st::Imported>(item.state) && !std::holds_alternative<st::Saved>(item.state))
            continue;
        Verdict verdict = check_section(item.item, stores, data, index_imported, snapshot);
        checks.push_back({std::move(verdict.label), verdict.ok, item.item});
    }
    return checks;
}

} // namespace vorna::core
