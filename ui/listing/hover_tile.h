// A video tile while the pointer rests on it: the hover listener every tile
// carries, and the picture box with the preview's picture, its scrub bar and
// the heartbeat that tells the view the tile is still on screen.
#pragma once

#include <functional>
#include <optional>

#include "core/entry/entry.h"
#include "kelv/element/element.h"
#include "ui/listing/pane_listing_view.h"

namespace vorna::ui {

// The tile's hover listener: the pointer entering (true) or leaving (false)
// goes to the window's hover_thumbnail with the entry's path.
std::function<void(bool, kelv::Window&, kelv::App&)> hover_tile_handler(kelv::WeakEntity<PaneListingView> listing,
                                                                       const core::Entry& entry);

// The picture box of the hovered tile, none for every other tile; until the
// first picture comes it shows the tile's thumbnail or icon (of `icon_size`).
std::optional<kelv::AnyElement> hover_tile_box(PaneListingView& self, const core::Entry& entry, float box_height,
                                               float icon_size, PaneListingView::Cx& cx);

} // namespace vorna::ui
