#include "core/workspace/workspace_file.h"

#include <cerrno>
#include "core/store/data_folder.h"
#include "core/store/store_error.h"
#include <system_error>


#include "core/store/json_store.h"
#include "core/workspace/workspace_json.h"

namespace vorna::core {

namespace {

// Keeps the items `keep` accepts; `index` moves to the last kept item at or
// before it (0 when there is none).
template <class T, class Keep> std::uint64_t keep_items(std::vector<T>& items, std::uint64_t index, Keep keep) {
    std::vector<T> kept;
    std::uint64_t new_index = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keep(items[i])) continue;
        if (i <= index) new_index = kept.size();
        kept.push_back(std::move(items[i]));
    }
    items = std::move(kept);
    return new_index;
}

} // namespace

std::optional<ExplorerWorkspace> workspace_for_file(const ExplorerWorkspace& workspace,
                                                    const RemotePlaceCheck& on_remote_place) {
    ExplorerWorkspace stored = workspace;
    stored.active_pane = keep_items(stored.panes, stored.active_pane, [&](Pane& pane) {
        pane.active = keep_items(pane.tabs, pane.active, [&](Tab& tab) {
            tab.history.index = keep_items(tab.history.entries, tab.history.index,
                                           [&](const Location& place) { return !on_remote_place(place); });
            return !tab.history.entries.empty();
        });
        return !pane.tabs.empty();
    });
    if (stored.panes.empty()) return std::nullopt;
    stored.fit_layout_to_panes();
    return stored;
}

std::expected<void, StoreError> write_workspace_file(const ExplorerWorkspace& workspace,
                                                     const std::filesystem::path& path) {
    return write_json_file_atomic(path, workspace);
}

std::expected<void, StoreError> save_workspace_file(const ExplorerWorkspace& workspace,
                                                    const std::optional<std::filesystem::path>& data_folder,
                                                    const RemotePlaceCheck& on_remote_place) {
    if (!data_folder) return {};
    const std::filesystem::path path = core::explorer_folder(*data_folder) / "workspace.json";
    std::expected<void, StoreError> result;
    // Windows save at once; the lock keeps one window's delete from racing another's write.
    if (auto lock = lock_json_file(path); !lock) {
        result = std::unexpected(std::move(lock.error()));
    } else if (const auto stored = workspace_for_file(workspace, on_remote_place)) {
        result = write_workspace_file(*stored, path);
    } else if (std::error_code error; !std::filesystem::remove(path, error) && error) {
        result = std::unexpected(StoreError::os(error.value()));
    }
    if (!result) print_store_failure(workspace_save_failed_text, result.error());
    return result;
}

} // namespace vorna::core
