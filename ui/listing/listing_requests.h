// The window's side of its panes' listings: it makes one child view per
// pane, hands each its inputs before every frame, carries out what they ask,
// and reaches the focused one between updates for what its keys need (the
// page, the grid's arrows, a row brought into view).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelv/platform/input_event.h"
#include "kelv/platform/keystroke.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/pane_listing_view.h"

namespace vorna::ui {

// listing_requests.cpp: makes the first panes' listings and their subscriptions (`view.listing`).
void make_listing_views(ExplorerView& view, ExplorerView::Cx& cx);
void on_listing_request(ExplorerView& view, const ListingRequest& request, ExplorerView::Cx& cx);
// The pane's listing; a pane beyond the first ones gets its own when it first shows.
kelv::Entity<PaneListingView> listing_view_of(ExplorerView& view, std::size_t pane, ExplorerView::Cx& cx);

// pane_view.cpp: every pane of the window, each listing embedded in its frame.
kelv::AnyElement render_listing(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                ExplorerView::Cx& cx);

// The focused pane's listing as it stands between its updates.
const PaneListingView& focused_pane_listing(const ExplorerView& view);

// listing_keys.cpp: arrows in the grids, the page; a row brought into view in the list that draws it.
bool move_in_grid(ExplorerView& view, const kelv::Keystroke& keystroke, ExplorerView::Cx& cx);
// Entries Page Down and Page Up move by: the rows the listing shows
// wholly, times the tiles of a row in a grid.
std::uint64_t listing_page(const ExplorerView& view);
void reveal_listing_row(ExplorerView& view, std::size_t row, ExplorerView::Cx& cx);

// Whether the focused pane's entry-row position is selected.
bool position_selected(const ExplorerView& view, std::size_t position);
// Pointer moves and releases anywhere in the window reach the listings:
// a column edge's drag goes on over the rest of the window.
void listing_mouse_move(ExplorerView& view, const kelv::MouseMoveEvent& event, kelv::Window& window,
                        ExplorerView::Cx& cx);
void root_mouse_up(ExplorerView& view, const kelv::MouseUpEvent& event, kelv::Window& window, ExplorerView::Cx& cx);
// A column edge dragged by dx at once, as a press, one move and the release:
// the names keep their laid-out width, and the new width is stored.
void drag_column_edge(ExplorerView& view, core::ListColumn column, double dx, const kelv::Window& window,
                      ExplorerView::Cx& cx);

} // namespace vorna::ui
