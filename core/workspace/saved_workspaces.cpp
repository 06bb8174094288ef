#include "core/workspace/saved_workspaces.h"

#include <algorithm>

#include "core/store/data_folder.h"
#include "core/store/json_store.h"
#include "core/stores/unreadable_backup.h"
#include "core/naming/white_space.h"

namespace vorna::core {

std::optional<std::size_t> SavedWorkspaces::add(std::string_view name, const ExplorerWorkspace& workspace) {
    std::optional<std::string> cleaned = collapse_whitespace(name);
    if (!cleaned) return std::nullopt;
    std::uint64_t largest = 0;
    for (const SavedWorkspace& item : items) largest = std::max(largest, item.id);
    next_id = std::max(next_id, largest) + 1;
    items.push_back(SavedWorkspace::from_workspace(workspace, next_id, std::move(*cleaned)));
    return items.size() - 1;
}

void SavedWorkspaces::remove(std::uint64_t id) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const SavedWorkspace& item) { return item.id == id; });
    if (found != items.end()) items.erase(found);
}

std::vector<std::string> SavedWorkspaces::names() const {
    std::vector<std::string> out;
    for (const SavedWorkspace& item : items) out.push_back(item.name);
    return out;
}

std::vector<std::pair<std::uint64_t, std::string>> SavedWorkspaces::menu_entries() const {
    std::vector<std::pair<std::uint64_t, std::string>> out;
    for (const SavedWorkspace& item : items) out.emplace_back(item.id, item.name);
    return out;
}

SavedWorkspaces SavedWorkspaces::sanitize(SavedWorkspaces store) {
    std::erase_if(store.items, [](const SavedWorkspace& item) {
        return trim_white_space(item.name).empty() || item.panes.empty() || item.panes.size() > 4 ||
               std::any_of(item.panes.begin(), item.panes.end(), [](const SavedPane& pane) { return pane.tabs.empty(); });
    });
    for (SavedWorkspace& item : store.items) {
        item.layout = layout_for_pane_count(item.layout, item.panes.size());
        item.active_pane = std::min<std::uint64_t>(item.active_pane, item.panes.size() - 1);
        for (SavedPane& pane : item.panes) pane.active = std::min<std::uint64_t>(pane.active, pane.tabs.size() - 1);
    }
    return store;
}

std::filesystem::path saved_workspaces_path(const std::filesystem::path& data_folder) {
    return core::explorer_folder(data_folder) / "saved-workspaces.json";
}

std::expected<SavedWorkspaces, StoreError> load_saved_workspaces(const std::filesystem::path& path) {
    auto loaded = load_json_file<SavedWorkspaces>(path);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    return SavedWorkspaces::sanitize(std::move(*loaded).value_or(SavedWorkspaces{}));
}

std::expected<void, StoreError> save_saved_workspaces(const SavedWorkspaces& store, const std::filesystem::path& path) {
    return write_json_file_atomic(path, store);
}

std::expected<SavedWorkspaces, StoreError> change_saved_workspaces(const std::filesystem::path& path,
                                                                   const std::function<void(SavedWorkspaces&)>& change) {
    auto lock = lock_json_file(path);
    if (!lock) return std::unexpected(std::move(lock.error()));
    // An unreadable file would fail every later change until mended by hand.
    if (auto aside = set_aside_if_unreadable<SavedWorkspaces>(path); !aside) return std::unexpected(aside.error());
    auto store = load_saved_workspaces(path);
    if (!store) return std::unexpected(std::move(store.error()));
    change(*store);
    if (auto saved = save_saved_workspaces(*store, path); !saved) return std::unexpected(std::move(saved.error()));
    return store;
}

} // namespace vorna::core
