#include "uikit/dialog_card.h"

#include "kelv/element/media.h"
#include "uikit/frames.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::uikit {

kelv::AnyElement icon_badge(std::string_view icon_name, Rgba color, float size) {
    return kelv::div()
        .size(size)
        .flex_none()
        .flex()
        .items_center()
        .justify_center()
        .rounded(0.28f * size)
        .bg(hsla(with_alpha(color, 0.13f)))
        .border(1)
        .border_color(hsla(with_alpha(color, 0.18f)))
        .child(icon(icon_name, 0.44f * size, color));
}

kelv::AnyElement dialog_card(DialogCardParams params, kelv::AnyElement header_trailing, kelv::AnyElement body,
                             std::vector<kelv::AnyElement> footer_leading, std::vector<kelv::AnyElement> footer_trailing,
                             const Palette& p) {
    using namespace kelv;
    // The title and message are read out too: a dialog that only shows them would be silent to a screen reader.
    auto titles = div().flex_1().min_w(0).flex_col().gap(2).child(div()
                                                                      .role("heading")
                                                                      .aria_label(params.title)
                                                                      .text_size(15)
                                                                      .font_weight(FontWeight::semibold)
                                                                      .text_color(hsla(p.text))
                                                                      .child(text(std::move(params.title))));
    if (params.message)
        titles = std::move(titles).child(div()
                                             .role("note")
                                             .aria_label(*params.message)
                                             .text_size(12)
                                             .text_color(hsla(p.text_secondary))
                                             .child(text(std::move(*params.message))));
    auto header = div()
                      .flex_none()
                      .flex_row()
                      .items_center()
                      .gap(12)
                      .px(20)
                      .pt(18)
                      .pb(14)
                      .child(icon_badge(params.icon, params.badge_color.value_or(p.accent), 36))
                      .child(std::move(titles))
                      .child(std::move(header_trailing));
    auto footer = div()
                      .relative_position()
                      .flex_none()
                      .h(54)
                      .w_full()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .px(20)
                      .bg(hsla(p.surface))
                      .child(div().absolute().top(0).left(0).right(0).child(divider(p)))
                      .children_from(std::move(footer_leading))
                      .child(div().flex_1())
                      .children_from(std::move(footer_trailing));
    // A column, so the body spans the card's width. It takes what the header and the
    // footer leave: all it needs while the card may be as tall as it likes.
    auto scroller = div().id("dialog-body").flex_1().min_h(0).overflow_y_scroll().flex_col().px(20).pb(16);
    AnyElement body_part;
    if (params.body_scroll) {
        body_part = scroll_frame(std::move(scroller).w_full().track_scroll(*params.body_scroll).child(std::move(body)),
                                 "dialog-body-scroll-bar", *params.body_scroll)
                        .flex_1()
                        .min_h(0)
                        .w_full();
    } else {
        body_part = std::move(scroller).child(std::move(body));
    }
    return div()
        .w(params.width)
        .flex_col()
        .bg(hsla(p.background))
        .child(std::move(header))
        .child(std::move(body_part))
        .child(std::move(footer));
}

}  // namespace vorna::uikit
