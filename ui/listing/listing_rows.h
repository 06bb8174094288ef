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

namespace vorna::ui {

struct ExplorerView;
class PaneRows;

inline constexpr float details_row_height = 26;
inline constexpr float details_side_padding = 12;
inline constexpr float list_row_height = 24;
inline constexpr float tree_indent = 16;

// The element of an entry at row `index` (entry-row `position`): the id
// ("row", index), its accessibility, the selection fill, and the presses
// that select, open and rename.
kelv::Div entry_element(ExplorerView& view, const PaneRows& rows, std::size_t index, const core::Entry& entry,
                        kelv::Div element, kelv::Context<ExplorerView>& cx);

// The tags the window's listings found for the entry, in stored order.
std::span<const std::string> entry_tags(const ExplorerView& view, const core::Entry& entry);

// One row of the details table.
kelv::AnyElement view_details_row(ExplorerView& view, const PaneRows& rows, std::size_t index,
                                  const std::vector<core::ListColumn>& columns, DateContext dates, kelv::Window& window,
                                  kelv::Context<ExplorerView>& cx);

// One row of the list mode: chevron for folders, icon and name.
kelv::AnyElement view_list_row(ExplorerView& view, const PaneRows& rows, std::size_t index, kelv::Window& window,
                               kelv::Context<ExplorerView>& cx);

} // namespace vorna::ui
