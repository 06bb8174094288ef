// What the importers read from an earlier application, section by section,
// before anything is written: the input of the legacy import run and of its
// check.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/migration/import_report.h"
#include "core/migration/legacy_workspace.h"
#include "core/migration/snapshot_section.h"
#include "core/settings/app_settings.h"
#include "core/settings/global_shortcut.h"
#include "core/settings/launcher_history.h"
#include "core/settings/quick_links.h"
#include "core/shortcuts/shortcut_model.h"
#include "core/stores/sidebar.h"
#include "core/stores/tags.h"
#include "core/view_state/view_state.h"

namespace vorna::core {

enum class LegacySource : std::uint8_t { mac, windows, unknown };

// A section with a text: a note of an import done in place, or the reason a
// section could not be read.
struct SectionNote {
    SnapshotSection section = SnapshotSection::shortcut;
    std::string text;
    friend bool operator==(const SectionNote&, const SectionNote&) = default;
};

struct LegacyExplorerShortcuts {
    ShortcutProfile profile = ShortcutProfile::windows;
    std::map<std::string, std::string> overrides; // action key to key text
    std::optional<ShortcutProfile> custom_base;
    friend bool operator==(const LegacyExplorerShortcuts&, const LegacyExplorerShortcuts&) = default;
};

struct LegacyIndex {
    std::vector<std::string> roots;
    std::vector<std::string> excluded; // folders and name patterns in one list
    std::optional<bool> live;
    friend bool operator==(const LegacyIndex&, const LegacyIndex&) = default;
};

// Every section is optional: absent means the earlier application left none.
struct LegacyData {
    std::string location;
    LegacySource source = LegacySource::unknown;
    std::vector<SectionNote> in_place;
    std::vector<SectionNote> failures;

    std::optional<GlobalShortcut> shortcut;
    std::optional<GlobalShortcut> content_shortcut;
    std::optional<GlobalShortcut> browser_shortcut;
    std::optional<Categories> categories;
    std::optional<History> history;
    std::optional<std::vector<QuickLink>> quick_links;
    std::optional<std::vector<std::string>> favorites;
    std::optional<SidebarSettings> sidebar;
    std::optional<LegacyExplorerShortcuts> explorer_shortcuts;
    std::optional<ViewState> view_state;
    std::optional<std::vector<Tagged>> file_tags;
    std::optional<std::vector<std::string>> used_tags;
    std::optional<LegacyIndex> index;
    std::optional<std::vector<LegacyWorkspace>> workspaces;
    std::optional<std::vector<std::string>> file_shelf;
    std::optional<std::vector<std::string>> recent_servers;
    std::optional<bool> index_live;

    // The first recorded read failure or in-place note of the section.
    const std::string* failure(SnapshotSection section) const;
    const std::string* in_place_note(SnapshotSection section) const;
    void add_failure(SnapshotSection section, std::string reason);
};

// Whether the data holds the section, and how many entries it counts (1 for
// the single-valued sections).
struct SectionSize {
    bool held = false;
    std::uint64_t count = 0;
    friend bool operator==(const SectionSize&, const SectionSize&) = default;
};
SectionSize section_count(const LegacyData& data, SnapshotSection section);

// False only when no section is held and there is neither an in-place note
// nor a read failure: nothing to import and nothing to report.
bool has_legacy_data(const LegacyData& data);

// The report's source: an unknown application counts as the macOS one.
ImportSource legacy_report_source(LegacySource source);

} // namespace vorna::core
