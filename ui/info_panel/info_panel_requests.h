// The window's side of its Info panel: it makes the child, hands it what it
// shows before each frame, and carries out what it asks.
#pragma once

#include <optional>

#include "ui/explorer/explorer_view.h"
#include "ui/info_panel/info_panel_view.h"

namespace vorna::ui {

kelv::Entity<InfoPanelView> make_info_panel(ExplorerView& view, ExplorerView::Cx& cx);
// The panel at the right of the panes, or none while it is hidden.
std::optional<kelv::AnyElement> render_info_panel(ExplorerView& view, const core::PaneSnapshot& pane, ExplorerView::Cx& cx);
void on_info_panel_request(ExplorerView& view, const InfoPanelRequest& request, ExplorerView::Cx& cx);

} // namespace vorna::ui
