#include "ui/listing/inactive_rows.h"

#include "core/text/size_format.h"
#include "kelv/element/media.h"
#include "uikit/icons.h"
#include "ui/explorer/drop.h"
#include "ui/listing/listing_cells.h"

namespace vorna::ui {

std::optional<kelv::AnyElement> inactive_pane_row(InactiveRowSource& source) {
    if (source.limit == 0) return std::nullopt;
    --source.limit;
    const core::Entry* found = nullptr;
    while (source.next_row < source.rows.count() && found == nullptr) found = source.rows.entry(source.next_row++);
    if (found == nullptr) return std::nullopt;
    const core::Entry& entry = *found;
    const std::size_t position = source.index++;
    const uikit::Palette& palette = source.palette;
    const bool folder = !entry.is_file;

    auto glyph = kelv::div().w(16).flex_none().flex().items_center().justify_center();
    if (folder) glyph = std::move(glyph).child(uikit::icon("folder", 14, palette.folder));
    const std::string size = entry.size ? core::format_byte_size(source.language, *entry.size) : std::string();
    auto row = kelv::div()
                   .id(kelv::ElementId("inactive-row", position))
                   .h(24)
                   .flex_none()
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .px(12)
                   .text_size(13)
                   .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
                   .child(std::move(glyph))
                   .child(kelv::div().flex_1().min_w(0).truncate().child(kelv::text(entry_title(entry))))
                   .child(kelv::div().flex_none().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(
                       kelv::text(size)));
    if (source.rows.selected(entry)) row = std::move(row).bg(uikit::hsla(palette.shade));
    // Dragging carries this one item, whatever else is selected.
    row = std::move(row).on_drag<DraggedItems>(
        DraggedItems{{entry.path}},
        [name = entry_title(entry), p = palette](const DraggedItems&, kelv::Window&, kelv::App&) -> kelv::AnyElement {
            return kelv::div().px(8).py(4).rounded(6).bg(uikit::hsla(p.elevated)).text_size(12).child(kelv::text(name));
        });
    if (folder) row = listing_drop_target(std::move(row), source.listing, entry.path, uikit::hsla(palette.accent_soft));
    return row;
}

} // namespace vorna::ui
