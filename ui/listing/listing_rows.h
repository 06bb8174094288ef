// The rows of the details table and of the list, and what every entry
// element shares: its id, selection look and pointer handling.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/view_state/view_state.h"
#include "kelv/app/app.h"
#include "kelv/element/element.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/pane_listing_view.h"

namespace vorna::ui {

inline constexpr float details_row_height = 26;
inline constexpr float details_side_padding = 12;
inline constexpr float list_row_height = 24;
inline constexpr float tree_indent = 16;

// The element of an entry at row `index` (entry-row `position`): the id
// ("row", index), its accessibility, the selection fill, the presses that
// select, open and rename, and the drag of the entry (or of the selection it
// is part of); a folder's element takes drops.
kelv::Div entry_element(PaneListingView& self, std::size_t index, const core::Entry& entry, kelv::Div element,
                        kelv::Context<PaneListingView>& cx);

// The tags the window's listings found for the entry, in stored order.
std::span<const std::string> entry_tags(const PaneListingView::Inputs& in, const core::Entry& entry);

// One row of the details table.
kelv::AnyElement view_details_row(PaneListingView& self, std::size_t index, const std::vector<core::ListColumn>& columns,
                                  const ColumnMinimums& minimums,
                                  kelv::Window& window, kelv::Context<PaneListingView>& cx);

// One row of the list mode: chevron for folders, icon and name.
kelv::AnyElement view_list_row(PaneListingView& self, std::size_t index, kelv::Window& window,
                               kelv::Context<PaneListingView>& cx);

} // namespace vorna::ui
