#include "ui/sheets/remote_sheet_parts.h"

#include "kelv/element/media.h"

namespace vorna::ui {

kelv::AnyElement remote_sheet_label(std::string text, const uikit::Palette& palette) {
    return kelv::div()
        .text_size(12)
        .font_weight(kelv::FontWeight::medium)
        .text_color(uikit::hsla(palette.text_secondary))
        .child(kelv::text(std::move(text)));
}

kelv::AnyElement remote_sheet_caption(std::string text, const uikit::Palette& palette) {
    return kelv::div().text_size(11).text_color(uikit::hsla(palette.text_faint)).child(kelv::text(std::move(text)));
}

kelv::AnyElement remote_sheet_status_line(std::string text, uikit::Rgba color, std::string_view id) {
    std::string label = text;
    return kelv::div()
        .id(std::string(id))
        .role("status")
        .aria_label(std::move(label))
        .text_size(12)
        .text_color(uikit::hsla(color))
        .child(kelv::text(std::move(text)));
}

} // namespace vorna::ui
