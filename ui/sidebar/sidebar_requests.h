// The window's side of its sidebar: it makes the child, saves the settings
// other parts of the window read too, and carries out what the sidebar asks.
#pragma once

#include "ui/explorer/explorer_view.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {

kelv::Entity<SidebarView> make_sidebar(ExplorerView& view, ExplorerView::Cx& cx);
void on_sidebar_request(ExplorerView& view, const SidebarRequest& request, ExplorerView::Cx& cx);
void save_sidebar_settings(ExplorerView& view);

} // namespace vorna::ui
