// The pieces of a tile in the icons grid and the gallery: the picture box,
// the name and detail lines, and the frame that marks a selected tile.
#pragma once

#include <span>
#include <string>

#include "core/entry/entry.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

class ThumbnailWorkers;

// The rounded, outlined box a tile's picture sits in, centring it; its
// width is the caller's.
kelv::Div tile_picture_frame(bool compact, const uikit::Palette& palette, float box_height);
// The box showing the entry's thumbnail when one is ready, else its icon.
// A compact box (the gallery's) is 46 px wide; otherwise it fills the cell.
kelv::AnyElement tile_preview_box(const core::Entry& entry, bool compact, const uikit::Palette& palette,
                                  float box_height, float icon_size, std::span<const std::string> tags = {});
// The name under the picture: at most two lines, cut without an ellipsis.
kelv::AnyElement tile_name_label(const core::Entry& entry, bool selected, const uikit::Palette& palette);
// A one-line detail (kind, date or size), cut with an ellipsis.
kelv::AnyElement tile_detail_label(std::string text, const uikit::Palette& palette);
// The tile's frame: outlined and tinted when selected, a hover fill otherwise.
kelv::Div tile_frame(kelv::Div element, bool selected, const uikit::Palette& palette);

} // namespace vorna::ui
