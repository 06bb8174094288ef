#include "core/workspace/workspace.h"

#include <algorithm>

#include "core/path/path.h"
#include "core/text/counted_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

Tab single_entry_tab(std::uint64_t id, Location location) {
    Tab tab{.id = id};
    tab.history.entries.push_back(std::move(location));
    return tab;
}

} // namespace

bool Tab::push(Location location) {
    if (Location::same_place(location, current())) return false;
    auto& entries = history.entries;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(history.index) + 1, entries.end());
    entries.push_back(std::move(location));
    if (entries.size() > tab_history_limit) entries.erase(entries.begin());
    history.index = entries.size() - 1;
    return true;
}

std::optional<Location> Tab::go_up() {
    const auto* folder = std::get_if<Location::Folder>(&current().place);
    if (folder == nullptr) return std::nullopt;
    auto parent = path_parent(folder->path);
    if (!parent) return std::nullopt;
    push(Location{Location::Folder{std::move(*parent)}});
    return current();
}

bool is_rows_layout(PaneLayout layout) {
    return layout == PaneLayout::rows2 || layout == PaneLayout::rows3 || layout == PaneLayout::rows4;
}

PaneLayout layout_for_pane_count(PaneLayout previous, std::size_t count) {
    count = std::clamp<std::size_t>(count, 1, 4);
    if (count == 1) return PaneLayout::single;
    if (is_rows_layout(previous)) {
        constexpr PaneLayout::Kind rows[] = {PaneLayout::rows2, PaneLayout::rows3, PaneLayout::rows4};
        return rows[count - 2];
    }
    constexpr PaneLayout::Kind columns[] = {PaneLayout::columns2, PaneLayout::columns3, PaneLayout::columns4};
    if (count == 4 && previous == PaneLayout::grid) return PaneLayout::grid;
    return columns[count - 2];
}

ExplorerWorkspace ExplorerWorkspace::make(Location start) {
    ExplorerWorkspace workspace;
    workspace.panes.push_back(Pane{.tabs = {single_entry_tab(1, std::move(start))}});
    return workspace;
}

const Tab& ExplorerWorkspace::active_tab() const {
    const Pane& pane = panes[active_pane];
    return pane.tabs[pane.active];
}

Tab& ExplorerWorkspace::active_tab() {
    Pane& pane = panes[active_pane];
    return pane.tabs[pane.active];
}

std::optional<Location> ExplorerWorkspace::go_back() {
    TabHistory& history = active_tab().history;
    if (history.index == 0) return std::nullopt;
    --history.index;
    return history.entries[history.index];
}

std::optional<Location> ExplorerWorkspace::go_forward() {
    TabHistory& history = active_tab().history;
    if (history.index + 1 >= history.entries.size()) return std::nullopt;
    ++history.index;
    return history.entries[history.index];
}

std::optional<Location> ExplorerWorkspace::go_up() { return active_tab().go_up(); }

std::uint64_t ExplorerWorkspace::open_tab(Location location) {
    const std::uint64_t id = next_id++;
    Pane& pane = panes[active_pane];
    pane.tabs.insert(pane.tabs.begin() + static_cast<std::ptrdiff_t>(pane.active) + 1,
                     single_entry_tab(id, std::move(location)));
    ++pane.active;
    return id;
}

std::uint64_t ExplorerWorkspace::duplicate_tab() {
    const std::uint64_t id = next_id++;
    Pane& pane = panes[active_pane];
    Tab copy{.id = id, .history = pane.tabs[pane.active].history};
    pane.tabs.insert(pane.tabs.begin() + static_cast<std::ptrdiff_t>(pane.active) + 1, std::move(copy));
    ++pane.active;
    return id;
}

CloseTabOutcome ExplorerWorkspace::close_tab(std::size_t pane_index, std::size_t tab_index) {
    if (pane_index >= panes.size() || tab_index >= panes[pane_index].tabs.size()) return CloseTabOutcome::Unchanged;
    Pane& pane = panes[pane_index];
    if (pane.tabs.size() == 1) {
        if (panes.size() == 1) return CloseTabOutcome::LastTab;
        panes.erase(panes.begin() + static_cast<std::ptrdiff_t>(pane_index));
        // The focus stays at its position, not with its pane: closing a pane
        // before it moves the focus onto the pane that slid into its place.
        active_pane = std::min<std::uint64_t>(active_pane, panes.size() - 1);
        fit_layout_to_panes();
        return CloseTabOutcome::PaneClosed;
    }
    pane.tabs.erase(pane.tabs.begin() + static_cast<std::ptrdiff_t>(tab_index));
    const std::uint64_t count = pane.tabs.size();
    if (tab_index < pane.active || pane.active >= count) {
        pane.active = std::min<std::uint64_t>(pane.active == 0 ? 0 : pane.active - 1, count - 1);
    }
    return CloseTabOutcome::TabClosed;
}

bool ExplorerWorkspace::close_other_tabs(std::size_t pane_index, std::size_t tab_index) {
    if (pane_index >= panes.size()) return false;
    Pane& pane = panes[pane_index];
    if (tab_index >= pane.tabs.size() || pane.tabs.size() == 1) return false;
    Tab kept = std::move(pane.tabs[tab_index]);
    pane.tabs.clear();
    pane.tabs.push_back(std::move(kept));
    pane.active = 0;
    active_pane = pane_index;
    return true;
}

bool ExplorerWorkspace::close_tabs_right(std::size_t pane_index, std::size_t tab_index) {
    if (pane_index >= panes.size()) return false;
    Pane& pane = panes[pane_index];
    if (tab_index + 1 >= pane.tabs.size()) return false;
    pane.tabs.erase(pane.tabs.begin() + static_cast<std::ptrdiff_t>(tab_index) + 1, pane.tabs.end());
    pane.active = std::min<std::uint64_t>(pane.active, tab_index);
    return true;
}

void ExplorerWorkspace::set_layout(PaneLayout new_layout) {
    const std::size_t target = static_cast<std::size_t>(new_layout.pane_count());
    const std::size_t count = panes.size();
    if (count < target) {
        const TabHistory focused = active_tab().history;
        for (std::size_t i = count; i < target; ++i) {
            panes.push_back(Pane{.tabs = {Tab{.id = next_id++, .history = focused}}});
        }
        active_pane = count;
    } else if (count > target) {
        const std::uint64_t focused_id = active_tab().id;
        Pane& last = panes[target - 1];
        for (std::size_t i = target; i < count; ++i) {
            for (Tab& tab : panes[i].tabs) last.tabs.push_back(std::move(tab));
        }
        panes.erase(panes.begin() + static_cast<std::ptrdiff_t>(target), panes.end());
        active_pane = std::min<std::uint64_t>(active_pane, target - 1);
        for (std::size_t p = 0; p < panes.size(); ++p) {
            const auto& tabs = panes[p].tabs;
            const auto found = std::find_if(tabs.begin(), tabs.end(), [&](const Tab& t) { return t.id == focused_id; });
            if (found != tabs.end()) {
                panes[p].active = static_cast<std::uint64_t>(found - tabs.begin());
                active_pane = p;
                break;
            }
        }
    }
    layout = new_layout;
    vertical = is_rows_layout(new_layout);
}

std::pair<PaneLayout, bool> ExplorerWorkspace::fit_layout_to_panes() {
    layout = layout_for_pane_count(layout, panes.size());
    vertical = is_rows_layout(layout);
    return {layout, vertical};
}

std::optional<ExplorerWorkspace> ExplorerWorkspace::from_saved(const SavedWorkspace& saved) {
    ExplorerWorkspace workspace;
    std::uint64_t counter = 1;
    const std::size_t examined = std::min<std::size_t>(saved.panes.size(), 4);
    for (std::size_t p = 0; p < examined; ++p) {
        const SavedPane& saved_pane = saved.panes[p];
        if (saved_pane.tabs.empty()) continue;
        Pane pane;
        for (const Location& location : saved_pane.tabs) pane.tabs.push_back(single_entry_tab(counter++, location));
        pane.active = std::min<std::uint64_t>(saved_pane.active, pane.tabs.size() - 1);
        workspace.panes.push_back(std::move(pane));
    }
    if (workspace.panes.empty()) return std::nullopt;
    workspace.layout = layout_for_pane_count(saved.layout, workspace.panes.size());
    workspace.vertical = is_rows_layout(workspace.layout);
    workspace.active_pane = std::min<std::uint64_t>(saved.active_pane, workspace.panes.size() - 1);
    workspace.next_id = counter;
    return workspace;
}

std::vector<std::pair<std::uint64_t, Location>> ExplorerWorkspace::tab_locations() const {
    std::vector<std::pair<std::uint64_t, Location>> locations;
    for (const Pane& pane : panes) {
        for (const Tab& tab : pane.tabs) locations.emplace_back(tab.id, tab.current());
    }
    return locations;
}

SavedWorkspace SavedWorkspace::from_workspace(const ExplorerWorkspace& workspace, std::uint64_t id, std::string name) {
    SavedWorkspace saved{.id = id, .name = std::move(name), .layout = workspace.layout,
                         .active_pane = workspace.active_pane};
    for (const Pane& pane : workspace.panes) {
        SavedPane saved_pane{.active = pane.active};
        for (const Tab& tab : pane.tabs) saved_pane.tabs.push_back(tab.current());
        saved.panes.push_back(std::move(saved_pane));
    }
    return saved;
}

std::string ExplorerWorkspace::arrangement_text(UiLanguage language) const {
    std::size_t tabs = 0;
    for (const Pane& pane : panes) tabs += pane.tabs.size();
    const std::string pane_text = fill_text(language, text::pane_count, {{"n", std::to_string(panes.size())}});
    const std::string tab_text = fill_text(language, text::tab_count, {{"n", std::to_string(tabs)}});
    return fill_placeholders(ui_text(language, text::workspace_arrangement_parts),
                             {{"layout", layout.label(language)}, {"panes", pane_text}, {"tabs", tab_text}});
}

} // namespace vorna::core
