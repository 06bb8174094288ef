// The icons and gallery modes: a virtual list "grid" of rows of tiles,
// laid out for the width the listing had at its last layout.
#include <cmath>

#include "core/entry/file_kind.h"
#include "core/text/date_format.h"
#include "kelv/element/virtual_list.h"
#include "kelv/window/window.h"
#include "ui/listing/listing_panes.h"
#include "uikit/scroll_bar.h"
#include "ui/listing/grid_layout.h"
#include "ui/listing/hover_tile.h"
#include "ui/listing/listing_rows.h"
#include "ui/listing/pane_rows.h"
#include "ui/listing/tile_cells.h"
#include "ui/listing/video_durations.h"

namespace vorna::ui {

namespace {

constexpr float icon_box_height = 88;
constexpr float icon_glyph_size = 40;

// A video's length follows its detail; until the worker has it, the detail alone.
kelv::AnyElement tile_detail_line(kelv::App& app, const core::Entry& entry, std::size_t position, std::string detail,
                                  const uikit::Palette& palette) {
    const std::optional<double> seconds = entry.is_file ? request_video_duration(app, entry.path, entry.modified) : std::nullopt;
    if (!seconds) return tile_detail_label(std::move(detail), palette);
    const std::string length = video_duration_text(*seconds);
    return kelv::div()
        .id(kelv::ElementId("tile-duration", position))
        .role("text")
        .aria_label(length)
        .w_full()
        .child(tile_detail_label(detail.empty() ? length : detail + " · " + length, palette));
}

// The tile of entry-row `position`.
kelv::AnyElement grid_tile(PaneListingView& self, std::size_t position, const GridLayout& layout, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const PaneRows& rows = in.rows;
    const std::size_t index = rows.row_of_position(position);
    const core::Entry& entry = *rows.entry(index);
    const bool selected = rows.selected(entry);
    const DateContext dates = in.dates;
    std::string detail = layout.gallery || !entry.is_file
                             ? column_cell_text(in.language, entry, layout.gallery ? core::ListColumn::modified : core::ListColumn::kind, dates)
                             : column_cell_text(in.language, entry, core::ListColumn::size, dates);
    const float box_height = layout.gallery ? layout.icon_size : icon_box_height;
    const float glyph = layout.gallery ? std::round(layout.icon_size * 0.6f) : icon_glyph_size;
    auto tile = kelv::div()
                    .flex()
                    .flex_col()
                    .items_center()
                    .gap(4)
                    .p(4)
                    .w(layout.tile_width)
                    .h(layout.content_height)
                    .flex_none()
                    .overflow_hidden()
                    .child(hover_tile_box(self, entry, box_height, glyph, cx)
                               .value_or(tile_preview_box(entry, false, in.palette, box_height, glyph, entry_tags(in, entry))))
                    .child(tile_name_label(entry, selected, in.palette))
                    .child(tile_detail_line(cx.app(), entry, position, std::move(detail), in.palette));
    if (entry.is_file && core::preview_kind_for_name(entry.name()) == core::PreviewKind::Video)
        tile = std::move(tile).on_hover(hover_tile_handler(cx.weak_entity(), entry));
    tile = tile_frame(std::move(tile), selected, in.palette);
    return entry_element(self, index, entry, std::move(tile), cx).id(kelv::ElementId("tile", position));
}

} // namespace

kelv::AnyElement render_tile_grid(PaneListingView& self, bool gallery, ListingCx& cx) {
    const PaneRows& rows = self.inputs.rows;
    const std::size_t count = rows.view() != nullptr ? rows.view()->entry_row_count() : 0;
    const GridLayout layout = grid_layout(self.listing_width, self.inputs.pane.settings.tile_size, gallery, count);
    auto grid = kelv::virtual_list(cx, "grid", layout.rows(),
                              [layout](PaneListingView& self, const kelv::ItemPlace& at, kelv::Window&, ListingCx& cx) {
                                  // The columns follow the width: a new width draws the grid again.
                                  if (std::abs(at.width - self.listing_width) > 0.5f) {
                                      self.listing_width = at.width;
                                      cx.notify();
                                  }
                                  const PaneRows& rows = self.inputs.rows;
                                  const std::size_t count = rows.view() != nullptr ? rows.view()->entry_row_count() : 0;
                                  if (count != layout.count) return kelv::AnyElement(kelv::div());
                                  std::vector<kelv::AnyElement> built =
                                      grid_rows(layout, at.index, at.index + 1, [&](std::size_t position, const GridLayout& l) {
                                          return grid_tile(self, position, l, cx);
                                      });
                                  return std::move(built.front());
                              })
        .item_height(layout.row_height())
        .track(self.listing_scroll)
        .pt(grid_first_row_padding)
        .flex_1()
        .min_h(0)
        .w_full();
    return uikit::scroll_frame(std::move(grid), "listing-scroll-bar", self.listing_scroll.scroll())
        .flex_1()
        .min_h(0)
        .w_full();
}

} // namespace vorna::ui
