// The panes under the chrome: every pane of the window drawn in its view
// mode, the details table's column gestures, the grids' arrows and the page,
// and pointer input on rows, tiles and the table. The listing's state between
// frames is the view's `listing` record (listing_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/screen/screen_snapshot.h"
#include "core/view_state/view_state.h"
#include "kelv/app/entity.h"
#include "kelv/element/element.h"
#include "kelv/platform/input_event.h"
#include "kelv/platform/keystroke.h"

namespace vorna::ui {

struct ExplorerView;

// pane_view.cpp: every pane of the window; the focused one in its view mode.
std::vector<kelv::AnyElement> render_panes(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                           kelv::Context<ExplorerView>& cx);
kelv::AnyElement render_listing(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                kelv::Context<ExplorerView>& cx);
// details_table.cpp: the details and grouped modes.
kelv::AnyElement render_file_table(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                   kelv::Context<ExplorerView>& cx);
// Before another column is resized, the name column without a width of
// its own keeps the one it was laid out at.
void pin_name_column(ExplorerView& view, core::ListColumn pressed, const kelv::Window& window,
                     kelv::Context<ExplorerView>& cx);
// A press on a column's divider starts a resize; a double press fits the
// column to its texts.
void press_column_divider(ExplorerView& view, core::ListColumn column, const kelv::MouseDownEvent& event,
                          kelv::Window& window, kelv::Context<ExplorerView>& cx);
// A column's width as the table last laid it out.
float laid_out_column_width(const ExplorerView& view, core::ListColumn column, const kelv::Window& window);
// list_views.cpp: the list and columns modes, and inactive panes.
kelv::AnyElement render_simple_list(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                    kelv::Context<ExplorerView>& cx);
kelv::AnyElement render_column_view(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                    kelv::Context<ExplorerView>& cx);
kelv::AnyElement render_inactive_pane(ExplorerView& view, std::size_t pane_index, kelv::Window& window,
                                      kelv::Context<ExplorerView>& cx);
// tile_grid.cpp: the icons and gallery modes.
kelv::AnyElement render_tile_grid(ExplorerView& view, const core::PaneSnapshot& pane, bool gallery,
                                  kelv::Window& window, kelv::Context<ExplorerView>& cx);

// listing_keys.cpp: arrows in the grids, the page; a row brought into view in the list that draws it.
bool move_in_grid(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Context<ExplorerView>& cx);
// Entries Page Down and Page Up move by: the rows the listing shows
// wholly, times the tiles of a row in a grid.
std::uint64_t listing_page(const ExplorerView& view);
void reveal_listing_row(ExplorerView& view, std::size_t row);

// row_input.cpp: pointer input on rows, tiles and the table. A double
// press opens the row; a plain press on a selected row keeps the
// selection; otherwise Shift extends and Control toggles.
void press_entry(ExplorerView& view, std::size_t position, const kelv::MouseDownEvent& event,
                 kelv::Context<ExplorerView>& cx);
bool position_selected(const ExplorerView& view, std::size_t position);
void right_press_entry(ExplorerView& view, std::size_t position, kelv::Point at, kelv::Context<ExplorerView>& cx);
void root_mouse_up(ExplorerView& view, const kelv::MouseUpEvent& event, kelv::Window& window,
                   kelv::Context<ExplorerView>& cx);
void listing_mouse_move(ExplorerView& view, const kelv::MouseMoveEvent& event, kelv::Window& window,
                        kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
