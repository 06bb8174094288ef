// The drawing of a pane's listing (pane_listing_view.h) in each view mode,
// the details table's column gestures and pointer input on rows, tiles and
// the table. Everything here runs in the listing's own update and asks the
// window through `ListingRequest`.
#pragma once

#include <cstddef>
#include <optional>

#include "core/view_state/view_state.h"
#include "kelv/element/element.h"
#include "kelv/platform/input_event.h"
#include "ui/listing/pane_listing_view.h"

namespace vorna::ui {

// details_table.cpp: the details and grouped modes.
kelv::AnyElement render_file_table(PaneListingView& self, kelv::Window& window, ListingCx& cx);
// A column's width as the table last laid it out, else as the view state has it.
float laid_out_column_width(const kelv::Window& window, core::ListColumn column, const core::ViewState& state);
// Before another column than the names is resized, the name column without
// a width of its own keeps the one it was laid out at: that width, if any.
std::optional<float> pinned_name_width(const kelv::Window& window, core::ListColumn pressed,
                                       const core::ViewState& state);
// A press on a column's divider starts a resize; a double press fits the
// column to its texts.
void press_column_divider(PaneListingView& self, core::ListColumn column, const kelv::MouseDownEvent& event,
                          kelv::Window& window, ListingCx& cx);
// list_views.cpp: the list and columns modes, and a pane without focus.
kelv::AnyElement render_simple_list(PaneListingView& self, ListingCx& cx);
kelv::AnyElement render_column_view(PaneListingView& self, kelv::Window& window, ListingCx& cx);
kelv::AnyElement render_inactive_pane(PaneListingView& self, ListingCx& cx);
// tile_grid.cpp: the icons and gallery modes.
kelv::AnyElement render_tile_grid(PaneListingView& self, bool gallery, ListingCx& cx);

} // namespace vorna::ui
