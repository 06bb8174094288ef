#include "uikit/empty_state.h"

#include "kelv/element/media.h"
#include "uikit/icons.h"

namespace vorna::uikit {

kelv::AnyElement empty_state(std::string_view icon_name, std::string title, std::optional<std::string> message,
                             const Palette& p) {
    using namespace kelv;
    auto tile = div()
                    .size(60)
                    .flex()
                    .items_center()
                    .justify_center()
                    .rounded(16)
                    .bg(hsla(p.muted))
                    .border(1)
                    .border_color(hsla(p.separator))
                    .child(icon(icon_name, 24, p.text_secondary));
    auto texts = div()
                     .flex_col()
                     .items_center()
                     .gap(5)
                     .child(div().text_size(15).font_weight(FontWeight::semibold).text_color(hsla(p.text)).child(
                         text(std::move(title))));
    if (message)
        texts = std::move(texts).child(div()
                                           .id("empty:message")
                                           .max_w(340)
                                           .text_size(12)
                                           .text_center()
                                           .text_color(hsla(p.text_secondary))
                                           .child(text(std::move(*message))));
    return div()
        .id("empty")
        .flex_col()
        .items_center()
        .justify_center()
        .gap(12)
        .p(24)
        .flex_1()
        .child(std::move(tile))
        .child(std::move(texts));
}

}  // namespace vorna::uikit
