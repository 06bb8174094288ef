#include "core/migration/snapshot_adoption.h"

#include <algorithm>
#include <system_error>

#include "core/migration/new_file.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/remote/recent_servers.h"
#include "core/remote/remote_address.h"
#include "core/scope/root_lists.h"
#include "core/store/json_store.h"
#include "core/stores/shelf.h"
#include "core/workspace/saved_workspaces.h"

namespace vorna::core {
namespace {

namespace st = import_status;

constexpr std::string_view record_not_saved_text = "migration/snapshot-adopted.json에 기록하지 못함: ";
constexpr std::string_view completion_not_saved_text = "migration/snapshot-adopted.json에 완료를 기록하지 못함: ";

bool holds(const std::vector<SnapshotSection>& list, SnapshotSection section) {
    return std::ranges::find(list, section) != list.end();
}

void push_once(std::vector<SnapshotSection>& list, SnapshotSection section) {
    if (!holds(list, section)) list.push_back(section);
}

// How many further panes a layout shows.
std::size_t peers_of(PaneLayout layout) {
    switch (layout.kind) {
    case PaneLayout::single: return 0;
    case PaneLayout::columns2:
    case PaneLayout::rows2: return 1;
    case PaneLayout::columns3:
    case PaneLayout::rows3: return 2;
    default: return 3;
    }
}

PaneLayout layout_for(PaneLayout wanted, std::size_t panes) {
    static constexpr PaneLayout::Kind rows[] = {PaneLayout::single, PaneLayout::rows2, PaneLayout::rows3,
                                                PaneLayout::rows4};
    static constexpr PaneLayout::Kind columns[] = {PaneLayout::single, PaneLayout::columns2, PaneLayout::columns3,
                                                   PaneLayout::columns4};
    const std::size_t at = std::clamp<std::size_t>(panes, 1, 4) - 1;
    if (is_rows_layout(wanted)) return rows[at];
    if (at == 3 && wanted == PaneLayout::grid) return PaneLayout::grid;
    return columns[at];
}

SavedPane folder_pane(std::string_view path) {
    return SavedPane{{Location{Location::Folder{std::string(path)}}}, 0};
}

} // namespace

Status save_import_target(const std::filesystem::path& data_folder, std::string_view target,
                          const ImportContent& content, std::uint64_t count, bool after_unfinished_run) {
    if (!content) return st::Failed{content.error()};
    auto written = write_new_file(data_folder / target, *content);
    if (!written) return st::Failed{written.error().display_text()};
    if (*written == NewFileOutcome::already_there &&
        !(after_unfinished_run && file_holds_exactly(data_folder / target, *content))) {
        return st::Kept{std::string(target)};
    }
    return st::Imported{count, std::string(target)};
}

std::expected<void, StoreError> save_adopted_state(const std::filesystem::path& path, const Adopted& adopted) {
    return write_json_file_atomic(path, adopted);
}

std::vector<ReportItem> adopt_snapshot_files(const std::filesystem::path& data_folder, std::vector<SectionFile> files,
                                             const AdoptedSaver& save) {
    std::vector<ReportItem> items;
    if (files.empty()) return items;
    const std::filesystem::path record_path = data_folder / adopted_state_path;
    Adopted adopted = load_adopted_state(data_folder);
    for (const SectionFile& file : files)
        push_once(adopted.pending, file.section);
    if (auto saved = save(record_path, adopted); !saved) {
        const std::string reason = std::string(record_not_saved_text) + saved.error().display_text();
        for (const SectionFile& file : files)
            items.push_back({file.section, st::Failed{reason}});
        return items;
    }
    for (const SectionFile& file : files)
        items.push_back({file.section, save_import_target(data_folder, file.path, file.content, file.count)});
    for (const ReportItem& item : items) {
        std::erase(adopted.pending, item.item);
        if (!std::holds_alternative<st::Failed>(item.state)) push_once(adopted.done, item.item);
    }
    auto saved = save(record_path, adopted);
    if (saved) return items;
    // The record does not say these files were adopted, so a later run would
    // take them up again and find them there: take back what this run wrote,
    // unless someone changed it since.
    const Adopted on_disk = load_adopted_state(data_folder);
    const std::string reason = std::string(completion_not_saved_text) + saved.error().display_text();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (std::holds_alternative<st::Failed>(items[i].state)) continue;
        if (std::holds_alternative<st::Imported>(items[i].state) && !holds(on_disk.done, items[i].item)) {
            const std::filesystem::path target = data_folder / files[i].path;
            auto now = read_migration_file(target);
            if (now && files[i].content && *now == *files[i].content) {
                std::error_code ignored;
                std::filesystem::remove(target, ignored);
            }
        }
        items[i].state = st::Failed{reason};
    }
    return items;
}

std::vector<ReportItem> adopt_pending_snapshot_sections(const std::filesystem::path& data_folder) {
    const Adopted adopted = load_adopted_state(data_folder);
    std::vector<SnapshotSection> taken;
    for (SnapshotSection section : {SnapshotSection::workspaces, SnapshotSection::fileShelf,
                                    SnapshotSection::recentServers})
        if (!holds(adopted.done, section)) taken.push_back(section);
    if (taken.empty()) return {};
    auto snapshot = read_legacy_snapshot(data_folder);
    if (!snapshot) return {};
    std::vector<SectionFile> files;
    for (SnapshotSection section : taken)
        if (auto file = snapshot_section_file(*snapshot, section)) files.push_back(std::move(*file));
    return adopt_snapshot_files(data_folder, std::move(files));
}

std::optional<SectionFile> snapshot_section_file(const LegacySnapshot& snapshot, SnapshotSection section) {
    switch (section) {
    case SnapshotSection::fileShelf: {
        if (!snapshot.file_shelf) return std::nullopt;
        Shelf shelf;
        add_unique_paths(shelf.files, *snapshot.file_shelf);
        return SectionFile{section, pretty_content(shelf), "explorer/shelf.json", shelf.files.size()};
    }
    case SnapshotSection::recentServers: {
        if (!snapshot.recent_servers) return std::nullopt;
        std::vector<std::string> servers = recent_servers_from_snapshot(*snapshot.recent_servers);
        return SectionFile{section, pretty_content(servers), "explorer/recent-servers.json", servers.size()};
    }
    case SnapshotSection::workspaces: {
        if (!snapshot.workspaces) return std::nullopt;
        SavedWorkspaces store;
        store.items = saved_workspaces_from_snapshot(*snapshot.workspaces);
        store.next_id = store.items.size();
        return SectionFile{section, pretty_content(store), "explorer/saved-workspaces.json", store.items.size()};
    }
    default: return std::nullopt;
    }
}

std::vector<SavedWorkspace> saved_workspaces_from_snapshot(std::span<const LegacyWorkspace> workspaces) {
    std::vector<SavedWorkspace> saved;
    for (const LegacyWorkspace& legacy : workspaces) {
        std::string name = trim_white_space(legacy.name);
        if (name.empty()) continue;
        SavedPane first;
        for (const std::string& tab : legacy.tabs)
            if (!tab.empty()) first.tabs.push_back(Location{Location::Folder{tab}});
        if (first.tabs.empty()) continue;
        first.active = std::min<std::uint64_t>(legacy.activeIndex, first.tabs.size() - 1);
        const PaneLayout wanted = PaneLayout::parse(legacy.layout).value_or(PaneLayout::single);
        SavedWorkspace workspace;
        workspace.panes.push_back(std::move(first));
        const std::size_t looked_at = std::min(peers_of(wanted), legacy.peers.size());
        for (std::size_t i = 0; i < looked_at; ++i)
            if (!legacy.peers[i].path.empty()) workspace.panes.push_back(folder_pane(legacy.peers[i].path));
        workspace.id = saved.size() + 1;
        workspace.name = std::move(name);
        workspace.layout = layout_for(wanted, workspace.panes.size());
        workspace.active_pane = 0;
        saved.push_back(std::move(workspace));
    }
    return saved;
}

std::vector<std::string> recent_servers_from_snapshot(std::span<const std::string> servers) {
    std::vector<std::string> list;
    for (auto it = servers.rbegin(); it != servers.rend(); ++it)
        if (auto server = parse_remote_address(*it)) push_recent_server(list, *server);
    return list;
}

std::pair<std::uint64_t, std::uint64_t> add_index_entries(IndexSettings& settings,
                                                          std::span<const std::string> folders,
                                                          std::span<const std::string> exclusions) {
    std::pair<std::uint64_t, std::uint64_t> added{0, 0};
    for (const std::string& folder : folders)
        added.first += push_unique_path(settings.folders, folder);
    for (const std::string& entry : exclusions)
        added.second += push_unique_path(is_folder_path_entry(entry) ? settings.excluded : settings.patterns, entry);
    return added;
}

IndexSettings index_settings_from_snapshot(const LegacyIndex& index) {
    IndexSettings settings;
    settings.live = index.live.value_or(true);
    add_index_entries(settings, index.roots, index.excluded);
    return settings;
}

} // namespace vorna::core
