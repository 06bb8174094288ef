// Tabs, panes, layout and saved workspaces. Every change of the tab list or
// the focus ends with a save of the workspace, except closing the window's
// last tab, which only asks the window to close.
#include "core/screen/screen.h"

namespace vorna::core {

ScreenEffects Screen::handle(ScreenCommand::NewTab) {
    const std::uint64_t id = workspace.open_tab(workspace.active_tab().current());
    sync_views();
    ScreenEffects effects;
    if (auto effect = load_listing_effect(id)) effects.push_back(std::move(*effect));
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

ScreenEffects Screen::handle(ScreenCommand::DuplicateTab) {
    const std::uint64_t id = workspace.duplicate_tab();
    sync_views();
    ScreenEffects effects;
    if (auto effect = load_listing_effect(id)) effects.push_back(std::move(*effect));
    effects.push_back({ScreenEffect::PersistWorkspace{}});
    return effects;
}

ScreenEffects Screen::handle(ScreenCommand::CloseTab command) {
    switch (workspace.close_tab(command.pane, command.tab)) {
    case CloseTabOutcome::LastTab:
        return {{ScreenEffect::CloseWindow{}}};
    case CloseTabOutcome::Unchanged:
        return {};
    case CloseTabOutcome::TabClosed:
    case CloseTabOutcome::PaneClosed:
        break;
    }
    sync_views();
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::CloseOtherTabs command) {
    if (!workspace.close_other_tabs(command.pane, command.tab)) return {};
    sync_views();
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::CloseTabsToRight command) {
    if (!workspace.close_tabs_right(command.pane, command.tab)) return {};
    sync_views();
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::ActivateTab command) {
    if (command.pane >= workspace.panes.size() || command.tab >= workspace.panes[command.pane].tabs.size()) return {};
    workspace.panes[command.pane].active = command.tab;
    workspace.active_pane = command.pane;
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::CycleTab command) {
    Pane& pane = workspace.panes[workspace.active_pane];
    const auto count = static_cast<std::int64_t>(pane.tabs.size());
    // The delta is reduced first so that adding it cannot overflow.
    const std::int64_t step = command.delta % count;
    pane.active = static_cast<std::uint64_t>(((static_cast<std::int64_t>(pane.active) + step) % count + count) % count);
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::SetLayout command) {
    workspace.set_layout(command.layout);
    sync_views();
    return refresh_shown_tabs();
}

ScreenEffects Screen::handle(ScreenCommand::FocusNextPane) {
    workspace.active_pane = (workspace.active_pane + 1) % workspace.panes.size();
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::FocusPane command) {
    if (command.pane >= workspace.panes.size()) return {};
    workspace.active_pane = command.pane;
    return refresh_focused_tab();
}

ScreenEffects Screen::handle(ScreenCommand::OpenSavedWorkspace command) {
    std::optional<ExplorerWorkspace> restored = ExplorerWorkspace::from_saved(command.saved);
    if (!restored) return {};
    workspace = std::move(*restored);
    // The restored tabs number from 1 again: no old view may stay attached to a reused id.
    views.clear();
    sync_views();
    return refresh_shown_tabs();
}

} // namespace vorna::core
