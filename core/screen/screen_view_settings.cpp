// How the focused tab's listing is shown: sorting, view mode, tile size,
// grouping, filters, the tree list's expanded folders and the list columns.
// Settings remembered per folder are saved only while a folder is shown;
// Recent, Shared, the Trash and tags change the tab's view alone.
#include <algorithm>

#include "core/screen/screen.h"

namespace vorna::core {

namespace {

// Ordering this many rows takes longer than a frame: such a folder is listed
// again on the background executor in the new order, and its rows replace the
// shown ones (the selection kept) as any listing lands.
constexpr std::size_t rows_sorted_in_background = 10'000;

} // namespace

ScreenEffects Screen::handle(ScreenCommand::SortBy command) {
    const std::optional<std::string> folder = active_folder_path();
    TabView& tab_view = active_view_mut();
    View& view = tab_view.view;
    tab_view.recent_order = false;
    view.recent_order = false;
    if (view.sort_key == command.key) {
        view.ascending = !view.ascending;
    } else {
        view.sort_key = command.key;
        view.ascending = true;
    }
    if (folder && view.entries().size() >= rows_sorted_in_background) {
        view_state.update_settings(*folder, {.sort_key = view.sort_key, .ascending = view.ascending});
        tab_view.keep_selection_until_listed();
        ScreenEffects effects = reload_active_tab();
        effects.push_back({ScreenEffect::PersistViewState{}});
        return effects;
    }
    view.rebuild_rows();
    if (!folder) return {};
    view_state.update_settings(*folder, {.sort_key = view.sort_key, .ascending = view.ascending});
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::SetViewMode command) {
    const std::optional<std::string> folder = active_folder_path();
    if (!folder) return {};
    view_state.update_settings(*folder, {.mode = command.mode});
    View& view = active_view_mut().view;
    view.grouping = command.mode == ViewMode::grouped ? ViewGrouping::Month : ViewGrouping::None;
    view.rebuild_rows();
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::SetTileSize command) {
    const std::optional<std::string> folder = active_folder_path();
    if (!folder) return {};
    view_state.update_settings(*folder, {.tile_size = command.size});
    if (!command.persist) return {};
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::SetGrouping command) {
    View& view = active_view_mut().view;
    view.grouping = command.grouping;
    view.rebuild_rows();
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::SetFilterText command) {
    active_view_mut().view.set_filter(command.text);
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::SetKindFilter command) {
    View& view = active_view_mut().view;
    view.kinds = command.kinds;
    view.rebuild_rows();
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::ToggleHidden) {
    View& view = active_view_mut().view;
    view.show_hidden = !view.show_hidden;
    view.rebuild_rows();
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::ToggleExpanded command) {
    const std::uint64_t tab_id = focused_tab_id();
    View& view = active_view_mut().view;
    if (view.is_expanded(command.path)) {
        view.collapse(command.path);
        return {};
    }
    const Entry* entry = view.entry_by_path(command.path);
    if (entry == nullptr || entry->is_file || !view.filter.empty()) return {};
    return {{ScreenEffect::LoadChildren{std::move(command.path), tab_id}}};
}

ScreenEffects Screen::handle(ScreenCommand::ToggleSharedView) {
    const std::optional<std::string> folder = active_folder_path();
    if (!folder) return {};
    view_state.toggle_shared(*folder);
    reapply_view_settings();
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::ToggleColumn command) {
    if (command.column != ListColumn::name) {
        std::vector<ListColumn>& columns = view_state.visible_columns;
        const auto found = std::find(columns.begin(), columns.end(), command.column);
        if (found != columns.end()) {
            columns.erase(found);
        } else {
            columns.push_back(command.column);
        }
    }
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::SetColumnWidth command) {
    view_state.set_column_width(command.column, command.width);
    return {{ScreenEffect::PersistViewState{}}};
}

ScreenEffects Screen::handle(ScreenCommand::MoveColumn command) {
    if (!view_state.move_column(command.column, command.to)) return {};
    return {{ScreenEffect::PersistViewState{}}};
}

} // namespace vorna::core
