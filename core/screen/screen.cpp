#include "core/screen/screen.h"

#include <tuple>
#include <unordered_set>

#include "core/path/path.h"

namespace vorna::core {

std::pair<Screen, ScreenEffects> Screen::make(ExplorerWorkspace workspace, ViewState view_state,
                                              std::optional<std::string> home) {
    Screen screen;
    screen.workspace = std::move(workspace);
    screen.view_state = std::move(view_state);
    screen.home = std::move(home);
    screen.sync_views();
    ScreenEffects effects;
    for (std::size_t pane = 0; pane < screen.workspace.panes.size(); ++pane) {
        const Pane& p = screen.workspace.panes[pane];
        if (auto effect = screen.load_listing_effect(p.tabs[p.active].id)) effects.push_back(std::move(*effect));
    }
    return {std::move(screen), std::move(effects)};
}

ScreenEffects Screen::update(ScreenCommand command) {
    return std::visit([this](auto&& payload) { return handle(std::move(payload)); }, std::move(command.value));
}

void Screen::sync_views() {
    std::unordered_set<std::uint64_t> ids;
    for (const Pane& pane : workspace.panes) {
        for (const Tab& tab : pane.tabs) ids.insert(tab.id);
    }
    std::erase_if(views, [&](const auto& item) { return !ids.contains(item.first); });
    for (std::uint64_t id : ids) views.try_emplace(id);
}

std::vector<std::string> Screen::tab_snapshot(std::uint64_t tab_id) const {
    if (!view_is_current(tab_id)) return {};
    return views.at(tab_id).view.selected_paths();
}

std::vector<std::string> Screen::active_tab_snapshot() const { return tab_snapshot(focused_tab_id()); }

std::uint64_t Screen::focused_tab_id() const { return workspace.active_tab().id; }

const Tab* Screen::find_tab(std::uint64_t tab_id) const {
    for (const Pane& pane : workspace.panes) {
        for (const Tab& tab : pane.tabs) {
            if (tab.id == tab_id) return &tab;
        }
    }
    return nullptr;
}

std::optional<ScreenEffect> Screen::load_listing_effect(std::uint64_t tab_id) {
    const Tab* tab = find_tab(tab_id);
    if (tab == nullptr) return std::nullopt;
    Location location = tab->current();
    const std::uint64_t token = ++request_counter;
    TabView& tab_view = views[tab_id];
    tab_view.error.reset();
    tab_view.request = token;
    tab_view.loading = true;
    tab_view.rename.reset();
    tab_view.type_ahead.clear();
    return ScreenEffect{ScreenEffect::LoadListing{std::move(location), tab_id, token}};
}

ScreenEffects Screen::navigate(Location location) {
    if (!workspace.active_tab().push(std::move(location))) return {};
    ScreenEffects effects = reload_active_tab();
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

ScreenEffects Screen::reload_active_tab() {
    ScreenEffects effects;
    if (auto effect = load_listing_effect(focused_tab_id())) effects.push_back(std::move(*effect));
    return effects;
}

ScreenEffects Screen::after_history_move(std::optional<Location> moved) {
    if (!moved) return {};
    ScreenEffects effects = reload_active_tab();
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

namespace {

// Whether the tab's view already holds the tab's current place.
bool holds_place(const std::unordered_map<std::uint64_t, TabView>& views, const Tab& tab) {
    const auto found = views.find(tab.id);
    return found != views.end() && found->second.loaded && Location::same_place(*found->second.loaded, tab.current());
}

} // namespace

ScreenEffects Screen::refresh_focused_tab() {
    ScreenEffects effects;
    if (!holds_place(views, workspace.active_tab())) effects = reload_active_tab();
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

ScreenEffects Screen::refresh_shown_tabs() {
    ScreenEffects effects;
    for (std::size_t pane = 0; pane < workspace.panes.size(); ++pane) {
        const Tab& tab = workspace.panes[pane].tabs[workspace.panes[pane].active];
        if (holds_place(views, tab)) continue;
        if (auto effect = load_listing_effect(tab.id)) effects.push_back(std::move(*effect));
    }
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

bool Screen::view_is_current(std::uint64_t tab_id) const {
    const Tab* tab = find_tab(tab_id);
    return tab != nullptr && holds_place(views, *tab);
}

bool Screen::shows_trash_storage() const {
    const std::uint64_t tab = focused_tab_id();
    const auto found = views.find(tab);
    return found != views.end() && found->second.trash_storage && view_is_current(tab);
}

TabView& Screen::active_view_mut() { return views[focused_tab_id()]; }

std::optional<std::string> Screen::active_folder_path() const {
    const auto* folder = std::get_if<Location::Folder>(&workspace.active_tab().current().place);
    if (folder == nullptr) return std::nullopt;
    return folder->path;
}

namespace {

ViewSettings settings_for_location(const ViewState& view_state, const Location& location) {
    if (const auto* folder = std::get_if<Location::Folder>(&location.place)) return view_state.settings_for(folder->path);
    return ViewSettings{};
}

// How a place is ordered: by its remembered settings, Recent by last use, newest first.
struct PlaceOrder {
    ColumnKind sort_key = ColumnKind::name;
    bool ascending = true;
    bool recent = false;
};

PlaceOrder place_order(const ViewSettings& settings, const Location& location) {
    if (std::holds_alternative<Location::Recent>(location.place)) return {ColumnKind::lastUsed, false, true};
    return {settings.sort_key, settings.ascending, false};
}

} // namespace

std::optional<ListingShape> Screen::listing_shape(std::uint64_t tab_id) const {
    const Tab* tab = find_tab(tab_id);
    const auto found = views.find(tab_id);
    if (tab == nullptr || found == views.end()) return std::nullopt;
    const Location location = tab->current();
    const View& view = found->second.view;
    const ViewSettings settings = settings_for_location(view_state, location);
    const PlaceOrder order = place_order(settings, location);
    const bool same = found->second.loaded && Location::same_place(*found->second.loaded, location);
    // A place kept grouped is grouped by month when it arrives; the filter
    // is kept on the same place only, as replace_entries and update_entries
    // treat it.
    return ListingShape{
        .sort_key = order.sort_key,
        .ascending = order.ascending,
        .recent_order = order.recent,
        .show_hidden = view.show_hidden,
        .kinds = view.kinds,
        .grouping = settings.mode == ViewMode::grouped && view.grouping == ViewGrouping::None ? ViewGrouping::Month
                                                                                               : view.grouping,
        .filter = same ? view.filter : std::string{},
        .utc_offset = utc_offset,
    };
}

std::shared_ptr<View::SelectionImage> Screen::listing_selection_image(std::uint64_t tab_id) const {
    const Tab* tab = find_tab(tab_id);
    const auto found = views.find(tab_id);
    if (tab == nullptr || found == views.end()) return nullptr;
    const TabView& tab_view = found->second;
    // A new place clears the selection: only a reload keeps it.
    const bool same = tab_view.loaded && Location::same_place(*tab_view.loaded, tab->current());
    if (!same && !tab_view.keep_selection_when_listed) return nullptr;
    return tab_view.view.selection_image();
}

void Screen::apply_view_settings(std::uint64_t tab_id, const Location& location) {
    const ViewSettings settings = settings_for_location(view_state, location);
    const auto found = views.find(tab_id);
    if (found == views.end()) return;
    TabView& tab_view = found->second;
    const PlaceOrder order = place_order(settings, location);
    tab_view.recent_order = order.recent;
    tab_view.view.recent_order = order.recent;
    tab_view.view.sort_key = order.sort_key;
    tab_view.view.ascending = order.ascending;
    if (settings.mode == ViewMode::grouped && tab_view.view.grouping == ViewGrouping::None) {
        tab_view.view.grouping = ViewGrouping::Month;
        tab_view.view.rebuild_rows();
    }
}

void Screen::reapply_view_settings() {
    for (const auto& [id, location] : workspace.tab_locations()) {
        const auto found = views.find(id);
        if (found == views.end()) continue;
        const View& view = found->second.view;
        const auto order_of = [&] { return std::tuple(view.sort_key, view.ascending, view.recent_order, view.grouping); };
        const auto before = order_of();
        apply_view_settings(id, location);
        const bool grouped = std::holds_alternative<Location::Folder>(location.place) &&
                             settings_for_location(view_state, location).mode == ViewMode::grouped;
        found->second.view.grouping = grouped ? ViewGrouping::Month : ViewGrouping::None;
        // Ordering a large folder takes longer than a frame: only a view
        // whose order the settings changed is ordered again (a folder being
        // ordered in the background has its new order already).
        if (order_of() != before) found->second.view.rebuild_rows();
    }
}

ScreenEffects Screen::open_entry(const Entry& entry) {
    if (entry.is_file) return {{ScreenEffect::OpenFile{entry.path}}};
    return navigate(Location{Location::Folder{entry.path}});
}

ScreenEffects Screen::open_selection() {
    const std::vector<std::string> paths = active_tab_snapshot();
    const View& view = active_view_mut().view;
    std::vector<Entry> entries;
    for (const std::string& path : paths) {
        if (const Entry* entry = view.entry_by_path(path)) entries.push_back(*entry);
    }
    if (entries.size() == 1) return open_entry(entries.front());
    ScreenEffects effects;
    for (const Entry& entry : entries) {
        if (entry.is_file) effects.push_back({ScreenEffect::OpenFile{entry.path}});
    }
    return effects;
}

} // namespace vorna::core
