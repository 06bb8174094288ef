#include "core/migration/store_contents.h"

#include <array>

#include "core/scope/root_lists.h"
#include "core/settings/quick_links.h"
#include "core/shortcuts/shortcuts_file.h"
#include "core/stores/favorites.h"
#include "core/view_state/view_state_file.h"

namespace vorna::core {
namespace {

template <class T, class Make> std::optional<ImportContent> when_held(const std::optional<T>& section, Make make) {
    if (!section) return std::nullopt;
    return make(*section);
}

std::optional<ImportContent> history_content(const LegacyData& data) {
    return when_held(data.history, [](const History& history) { return pretty_content(history); });
}

std::optional<ImportContent> quick_links_content(const LegacyData& data) {
    return when_held(data.quick_links,
                     [](const std::vector<QuickLink>& links) { return pretty_content(QuickLinks{links}); });
}

std::optional<ImportContent> favorites_content(const LegacyData& data) {
    return when_held(data.favorites,
                     [](const std::vector<std::string>& folders) { return pretty_content(Favorites{dedup_paths(folders)}); });
}

std::optional<ImportContent> sidebar_content(const LegacyData& data) {
    return when_held(data.sidebar, [](const SidebarSettings& sidebar) { return pretty_content(sidebar); });
}

std::optional<ImportContent> explorer_shortcuts_content(const LegacyData& data) {
    return when_held(data.explorer_shortcuts, [](const LegacyExplorerShortcuts& legacy) {
        Shortcuts shortcuts{legacy.profile, {}, legacy.custom_base};
        for (const auto& [action, keys] : legacy.overrides)
            shortcuts.overrides.set(action, keys);
        return pretty_content(shortcuts);
    });
}

std::optional<ImportContent> view_state_content(const LegacyData& data) {
    return when_held(data.view_state, [](const ViewState& state) { return pretty_content(state); });
}

std::optional<ImportContent> tags_content(const LegacyData& data) {
    return when_held(data.file_tags, [](const std::vector<Tagged>& files) {
        TagIndex index;
        for (const Tagged& file : files)
            set_tag_store_entry(index, file.path, file.tags);
        return pretty_content(index);
    });
}

std::optional<ImportContent> used_tags_content(const LegacyData& data) {
    return when_held(data.used_tags, [](const std::vector<std::string>& names) -> ImportContent {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) text += '\n';
            text += names[i];
        }
        return text;
    });
}

std::optional<ImportContent> index_settings_content(const LegacyData& data) {
    return when_held(data.index, [](const LegacyIndex& index) { return pretty_content(index_settings_from_snapshot(index)); });
}

constexpr std::array<StoreTarget, 9> targets{{
    {SnapshotSection::history, "launcher-history.json", history_content},
    {SnapshotSection::quickLinks, "quicklinks.json", quick_links_content},
    {SnapshotSection::favorites, "explorer/favorites.json", favorites_content},
    {SnapshotSection::sidebar, "explorer/sidebar.json", sidebar_content},
    {SnapshotSection::explorerShortcuts, "explorer/shortcuts.json", explorer_shortcuts_content},
    {SnapshotSection::viewState, "explorer/view-state.json", view_state_content},
    {SnapshotSection::fileTags, "explorer/tags.json", tags_content},
    {SnapshotSection::usedTags, "explorer/tags-used.txt", used_tags_content},
    {SnapshotSection::index, "explorer/index-settings.json", index_settings_content},
}};

} // namespace

ImportContent settings_content(const LegacyData& data) {
    Settings settings;
    settings.version = 1;
    auto take = [](const std::optional<GlobalShortcut>& legacy, std::optional<KeyCombination>& combination,
                   bool& enabled) {
        combination = legacy ? legacy->shortcut : std::nullopt;
        enabled = legacy ? legacy->enabled : true;
    };
    take(data.shortcut, settings.shortcut, settings.shortcut_enabled);
    take(data.content_shortcut, settings.content_shortcut, settings.content_shortcut_enabled);
    take(data.browser_shortcut, settings.browser_shortcut, settings.browser_shortcut_enabled);
    settings.categories = data.categories.value_or(Categories{});
    return pretty_content(settings);
}

std::span<const StoreTarget> store_targets() {
    return targets;
}

} // namespace vorna::core
