// Places and histories of the focused tab, and the listing results that come
// back from the window's background work.
#include <algorithm>

#include "core/path/path.h"
#include "core/screen/screen.h"

namespace vorna::core {

namespace {

std::vector<std::string> sorted_selection(const View& view) {
    std::vector<std::string> paths = view.selected_paths();
    std::ranges::sort(paths);
    return paths;
}

} // namespace

void TabView::select_when_listed(std::vector<std::string> paths) {
    keep_selection_when_listed = false;
    pending_selection = std::move(paths);
    // Only a selection still to be made needs to know whether the user moved.
    selection_when_pending = pending_selection.empty() ? std::vector<std::string>{} : sorted_selection(view);
    cursor_when_pending = view.cursor_path();
}

void TabView::keep_selection_until_listed() {
    select_when_listed({});
    keep_selection_when_listed = true;
}

bool TabView::selection_moved_since_pending() const {
    return view.cursor_path() != cursor_when_pending || sorted_selection(view) != selection_when_pending;
}

ScreenEffects Screen::handle(ScreenCommand::Navigate command) { return navigate(std::move(command.location)); }

ScreenEffects Screen::handle(ScreenCommand::RevealPath command) {
    const std::optional<std::string> parent = path_parent(command.path);
    if (!parent) return {};
    Location target{Location::Folder{*parent}};
    const bool same = Location::same_place(workspace.active_tab().current(), target);
    TabView& tab_view = active_view_mut();
    if (same && !tab_view.loading) {
        tab_view.view.select_path(command.path, false, false);
        return {};
    }
    tab_view.select_when_listed({std::move(command.path)});
    if (same) return {}; // selected when the listing on its way arrives
    return navigate(std::move(target));
}

namespace {

// The folder a history step leaves, to be selected where the step lands when
// it is listed there (going up, or back out of a folder), so that the keys
// carry on from it.
std::vector<std::string> left_folder(const Location& left) {
    const auto* folder = std::get_if<Location::Folder>(&left.place);
    if (folder == nullptr) return {};
    return {folder->path};
}

} // namespace

ScreenEffects Screen::history_step(std::optional<Location> (ExplorerWorkspace::*step)()) {
    std::vector<std::string> left = left_folder(workspace.active_tab().current());
    std::optional<Location> moved = (workspace.*step)();
    if (moved) active_view_mut().select_when_listed(std::move(left));
    return after_history_move(std::move(moved));
}

ScreenEffects Screen::handle(ScreenCommand::GoBack) { return history_step(&ExplorerWorkspace::go_back); }

ScreenEffects Screen::handle(ScreenCommand::GoForward) { return history_step(&ExplorerWorkspace::go_forward); }

ScreenEffects Screen::handle(ScreenCommand::GoUp) { return history_step(&ExplorerWorkspace::go_up); }

ScreenEffects Screen::handle(ScreenCommand::Refresh) {
    TabView& tab_view = active_view_mut();
    tab_view.keep_selection_until_listed();
    return reload_active_tab();
}

ScreenEffects Screen::handle(ScreenCommand::ListingLoaded command) {
    const Tab* tab = find_tab(command.tab_id);
    if (tab == nullptr) return {};
    const Location current = tab->current();
    const auto found = views.find(command.tab_id);
    if (found == views.end() || found->second.request != command.token) return {}; // stale
    TabView& tab_view = found->second;
    tab_view.loading = false;
    const bool same = tab_view.loaded && Location::same_place(*tab_view.loaded, current);
    // On the same place a selection made while the listing was on its way
    // wins over the one asked for before (an operation's result, a reveal).
    if (same && !tab_view.pending_selection.empty() && tab_view.selection_moved_since_pending()) {
        tab_view.pending_selection.clear();
    }
    const bool keep = std::exchange(tab_view.keep_selection_when_listed, false);
    const ListingShape shape = *listing_shape(command.tab_id);
    tab_view.recent_order = shape.recent_order;
    std::shared_ptr<BuiltListing> built = std::move(command.built);
    if (!built) {
        built = build_listing(shape, std::move(command.entries), std::move(command.tags), nullptr,
                              std::move(command.title_keys));
    }
    if (!built->taken) { // else a copy of a command taken before: its rows are shown
        if (built->shape != shape) {
            // The tab's settings changed while the rows were made: made
            // again with the settings of now.
            shape.apply_to(built->view);
            built->shape = shape;
            built->view.rebuild_rows();
        }
        // The replaced content goes to `built`, whose last owner frees it.
        // The selection as found where the rows were made, when it is still the one noted.
        tab_view.view.take_rows_of(built->view, same || keep, built->carried ? &*built->carried : nullptr);
        built->taken = true;
    }
    if (!same) tab_view.loaded = current;
    tab_view.trash_storage = command.trash_storage;
    tab_view.view.select_paths(std::exchange(tab_view.pending_selection, {}));
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::ListingFailed command) {
    const auto found = views.find(command.tab_id);
    if (found == views.end() || found->second.request != command.token) return {};
    TabView& tab_view = found->second;
    tab_view.loading = false;
    tab_view.error = std::move(command.message);
    tab_view.view.replace_entries({});
    tab_view.trash_storage = false;
    const Tab* tab = find_tab(command.tab_id);
    tab_view.loaded = tab != nullptr ? std::optional<Location>(tab->current()) : std::nullopt;
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::ChildrenLoaded command) {
    const auto found = views.find(command.tab_id);
    if (found != views.end()) found->second.view.set_children(command.folder, std::move(command.entries));
    return {};
}

ScreenEffects Screen::handle(ScreenCommand::OperationFinished command) {
    if (clipboard && clipboard->cut) {
        remove_paths_by_key(clipboard->paths, command.removed);
        if (clipboard->paths.empty()) clipboard.reset();
    }
    const std::uint64_t focused = focused_tab_id();
    active_view_mut().select_when_listed(std::move(command.select));
    ScreenEffects effects = reload_active_tab();
    ScreenEffects others = reload_tabs_showing(command.folders, focused);
    std::ranges::move(others, std::back_inserter(effects));
    return effects;
}

ScreenEffects Screen::handle(ScreenCommand::FoldersChanged command) {
    return reload_tabs_showing(command.folders, std::nullopt);
}

ScreenEffects Screen::reload_tabs_showing(const std::vector<std::string>& folders, std::optional<std::uint64_t> except) {
    std::vector<std::string> changed;
    changed.reserve(folders.size());
    for (const std::string& folder : folders) changed.push_back(path_key(folder));
    ScreenEffects effects;
    for (const auto& [id, location] : workspace.tab_locations()) {
        if (except && id == *except) continue;
        const auto* folder = std::get_if<Location::Folder>(&location.place);
        if (folder == nullptr || std::find(changed.begin(), changed.end(), path_key(folder->path)) == changed.end()) {
            continue;
        }
        if (auto effect = load_listing_effect(id)) effects.push_back(std::move(*effect));
    }
    return effects;
}

} // namespace vorna::core
