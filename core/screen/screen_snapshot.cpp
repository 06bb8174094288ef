#include "core/screen/screen_snapshot.h"

#include "core/path/path.h"
#include "core/screen/screen.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

namespace {

const TabView& empty_tab_view() {
    static const TabView empty;
    return empty;
}

// The path key of an entry row in its row key's spelling (`row_key_form`):
// the row key itself but for drive-letter and UNC paths, which path keys
// also fold in case.
std::string_view row_path_key(const Entry& entry, std::string_view row_key, std::string& scratch) {
    if (!is_windows_style_path(entry.path)) return row_key;
    scratch = row_key_form(path_key(entry.path));
    return scratch;
}

std::vector<RowSnapshot> row_snapshots(const TabView& tab_view, bool current) {
    const View& view = tab_view.view;
    const RowKeys::List keys = view.row_keys();
    std::optional<std::string> cursor_key;
    if (current) {
        if (std::optional<std::string> cursor = view.cursor_path()) cursor_key = row_key_form(path_key(*cursor));
    }
    const RenameState* rename = current && tab_view.rename ? &*tab_view.rename : nullptr;

    std::vector<RowSnapshot> rows;
    rows.reserve(view.rows.size());
    std::size_t position = 0; // entry-row position, indexing `keys`
    std::string scratch;
    for (std::size_t index = 0; index < view.rows.size(); ++index) {
        if (const GroupHeaderRow* header = view.group_header(index)) {
            rows.push_back(RowSnapshot{.row = *header});
            continue;
        }
        const EntryRow& entry_row = *view.rows[index].entry_row();
        const std::string_view key = keys[position++];
        RowSnapshot snapshot{.row = *entry_row.entry(), .depth = entry_row.depth()};
        snapshot.selected = current && view.selection.contains(key);
        snapshot.cursor = cursor_key && row_path_key(*entry_row.entry(), key, scratch) == *cursor_key;
        snapshot.expanded = !view.children.empty() && view.children.contains(std::string(key));
        if (rename != nullptr && rename->path == entry_row.entry()->path) snapshot.rename_text = rename->text;
        rows.push_back(std::move(snapshot));
    }
    return rows;
}

PaneSnapshot pane_snapshot(const Screen& screen, std::size_t pane_index, bool with_rows) {
    const Pane& pane = screen.workspace.panes[pane_index];
    const Tab& tab = pane.tabs[pane.active];
    const auto found = screen.views.find(tab.id);
    const TabView& tab_view = found != screen.views.end() ? found->second : empty_tab_view();
    const View& view = tab_view.view;
    const bool current = screen.view_is_current(tab.id);

    PaneSnapshot snapshot;
    snapshot.location = tab.current();
    for (std::size_t i = 0; i < pane.tabs.size(); ++i) {
        snapshot.tabs.push_back(TabSnapshot{pane.tabs[i].current(), pane.tabs[i].id, i == pane.active});
    }
    const auto* folder = std::get_if<Location::Folder>(&snapshot.location.place);
    if (folder != nullptr) {
        snapshot.hierarchy =
            screen.home ? hierarchy_columns(folder->path, *screen.home) : ancestor_chain(folder->path);
        snapshot.settings = screen.view_state.settings_for(folder->path);
        snapshot.has_parent = path_parent(folder->path).has_value();
    }
    snapshot.settings.sort_key = view.sort_key;
    snapshot.settings.ascending = view.ascending;
    if (with_rows) snapshot.rows = row_snapshots(tab_view, current);
    snapshot.filter = view.filter;
    snapshot.visible_columns = screen.view_state.visible_columns;
    snapshot.error = tab_view.error;
    snapshot.entry_count = view.entry_row_count();
    // The bars ask for these on every frame: counted once per selection.
    if (current) {
        const View::SelectedTotals selected = view.selected_totals();
        snapshot.selected_count = selected.count;
        snapshot.selected_size = selected.size;
    }
    snapshot.focused = pane_index == screen.workspace.active_pane;
    snapshot.waiting = !current && !tab_view.error;
    snapshot.loading = tab_view.loading;
    snapshot.show_hidden = view.show_hidden;
    snapshot.can_go_back = tab.history.index > 0;
    snapshot.can_go_forward = tab.history.index + 1 < tab.history.entries.size();
    snapshot.recent_order = tab_view.recent_order;
    snapshot.grouping = view.grouping;
    return snapshot;
}

} // namespace

ScreenSnapshot Screen::pane_snapshots(bool with_rows) const {
    ScreenSnapshot snapshot;
    for (std::size_t pane = 0; pane < workspace.panes.size(); ++pane) {
        snapshot.panes.push_back(pane_snapshot(*this, pane, with_rows));
    }
    snapshot.layout = workspace.layout;
    snapshot.vertical = is_rows_layout(workspace.layout);
    snapshot.multi_pane = workspace.panes.size() > 1;
    snapshot.shared = view_state.shared;
    snapshot.can_paste = clipboard.has_value() && active_folder_path().has_value();
    return snapshot;
}

} // namespace vorna::core
