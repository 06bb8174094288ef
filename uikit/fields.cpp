#include "uikit/fields.h"

#include "core/text/name_display.h"
#include "kelv/element/media.h"
#include "uikit/frames.h"

namespace vorna::uikit {

kelv::AnyElement text_field(const kelv::TextInputHandle& input, bool focused, std::string placeholder, const Palette& p,
                            float height, bool masked) {
    using namespace kelv;
    // The framework's input draws no frame of its own; the input frame draws it. The zero
    // minimum width lets a long text scroll inside instead of widening the frame. A name held
    // there shows its controls and direction overrides as escapes instead of obeying them.
    auto inner = div().flex_1().min_w(0).child(text_input(input).placeholder(std::move(placeholder)).mask(masked).show_escapes().p(0).w_full().h_full());
    return input_frame(focused, height, p, std::move(inner));
}

kelv::AnyElement status_pill(std::string label, Rgba color) {
    using namespace kelv;
    return div()
        .h(20)
        .flex_none()
        .flex()
        .items_center()
        .px(7)
        .rounded(9999)
        // 0.13 of the colour's own alpha: an opaque colour gives 0.13, a transparent one
        // draws nothing at all.
        .bg(hsla(with_alpha(color, color.a * 0.13f)))
        .text_size(11)
        .font_weight(FontWeight::semibold)
        .text_color(hsla(color))
        .whitespace_nowrap()
        .child(text(std::move(label)));
}

kelv::AnyElement value_row(kelv::ElementId id, std::string label, std::string value, core::UiLanguage language,
                           const Palette& p) {
    using namespace kelv;
    // Read out as one item: "Size: 1.2 MB".
    std::string spoken = core::label_and_value(language, label, value);
    return div()
        .id(std::move(id))
        .role("listitem")
        .aria_label(std::move(spoken))
        .flex_row()
        .items_start()
        .gap(10)
        .text_size(12)
        .child(div().id("name").w(92).flex_none().text_color(hsla(p.text_secondary)).child(text(std::move(label))))
        .child(div().id("value").flex_1().min_w(0).text_color(hsla(p.text)).child(text(std::move(value))));
}

}  // namespace vorna::uikit
