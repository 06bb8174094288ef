#include "ui/listing/tile_cells.h"

#include "kelv/element/media.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/thumbnail_cell.h"

namespace vorna::ui {

namespace {

// A full-width line of the tile's text, centred.
kelv::Div tile_text_box(float size, uikit::Rgba color) {
    return kelv::div()
        .w_full()
        .flex()
        .flex_col()
        .items_stretch()
        .px(4)
        .text_size(size)
        .text_color(uikit::hsla(color))
        .text_center()
        .overflow_hidden();
}

} // namespace

kelv::Div tile_picture_frame(bool compact, const uikit::Palette& palette, float box_height) {
    return kelv::div()
        .h(box_height)
        .rounded(compact ? 6 : 8)
        .flex()
        .items_center()
        .justify_center()
        .overflow_hidden()
        .bg(uikit::hsla(palette.muted))
        .border(1)
        .border_color(uikit::hsla(palette.separator));
}

kelv::AnyElement tile_preview_box(const core::Entry& entry, bool compact, const uikit::Palette& palette,
                                  float box_height, float icon_size, std::span<const std::string> tags) {
    kelv::Div box = tile_picture_frame(compact, palette, box_height);
    box = compact ? std::move(box).w(46).flex_none() : std::move(box).w_full();
    if (std::optional<kelv::AnyElement> thumbnail = entry_thumbnail_cell(entry, compact, 44, box_height - 2)) {
        return std::move(box).child(std::move(*thumbnail));
    }
    return std::move(box).child(entry_icon_element(entry, palette, icon_size, tags));
}

kelv::AnyElement tile_name_label(const core::Entry& entry, bool selected, const uikit::Palette& palette) {
    return tile_text_box(12, palette.text)
        .font_weight(selected ? kelv::FontWeight::medium : kelv::FontWeight::normal)
        .line_clamp(2)
        .child(kelv::text(entry_title(entry)));
}

kelv::AnyElement tile_detail_label(std::string text, const uikit::Palette& palette) {
    return tile_text_box(11, palette.text_faint).truncate().child(kelv::text(std::move(text)));
}

kelv::Div tile_frame(kelv::Div element, bool selected, const uikit::Palette& palette) {
    element = std::move(element).rounded(10).border(1);
    if (selected) {
        return std::move(element).border_color(uikit::hsla(palette.accent_border)).bg(uikit::hsla(palette.accent_soft));
    }
    const kelv::Hsla hover = uikit::hsla(palette.hover);
    return std::move(element)
        .border_color(kelv::Hsla{0, 0, 0, 0})
        .hover([hover](kelv::Style& style) { style.background = hover; });
}

} // namespace vorna::ui
