// The two state files a window writes whenever its reducer asks:
// workspace.json (its panes, tabs and histories) and view-state.json (how
// each folder is shown). Nothing on a remote place is written. The view
// state is merged with the file on disk, so that settings other windows
// saved meanwhile survive; settings of remote places stay in memory.
#include "core/store/data_folder.h"
#include "core/view_state/view_state_file.h"
#include "core/workspace/workspace_file.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/saving.h"

namespace vorna::ui {

void persist_workspace(ExplorerView& view) {
    // Failures are printed on standard error by the store; nothing in the window.
    (void)core::save_workspace_file(view.screen.workspace, view.services.data_folder, view.services.on_remote_place);
}

void persist_view_state(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.services.data_folder) return;
    const std::filesystem::path path = core::explorer_folder(*view.services.data_folder) / "view-state.json";
    const core::ViewState& base = view.base_view_state ? *view.base_view_state : view.screen.view_state;
    std::expected<core::ViewState, core::StoreError> saved =
        core::save_view_state(path, base, view.screen.view_state, view.services.on_remote_place);
    if (!saved) return; // the store printed why; the next save tries again from the same base
    core::ViewState remote =
        core::split_remote_view_entries(view.screen.view_state, view.services.on_remote_place).second;
    for (auto& [key, settings] : remote.folders) saved->folders.insert_or_assign(key, settings);
    for (auto& [key, width] : remote.hierarchy_widths) saved->hierarchy_widths.insert_or_assign(key, width);
    view.screen.view_state = *saved;
    view.base_view_state = std::move(*saved);
    view.screen.reapply_view_settings();
    cx.notify();
}

} // namespace vorna::ui
