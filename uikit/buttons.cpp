#include "uikit/buttons.h"

#include "kelv/element/media.h"
#include "uikit/icons.h"

namespace vorna::uikit {

ClickHandler click_handler(std::function<void(const kelv::ClickEvent&, kelv::Window&, kelv::App&)> f) {
    return std::make_shared<const std::function<void(const kelv::ClickEvent&, kelv::Window&, kelv::App&)>>(std::move(f));
}

kelv::Div clickable(kelv::Div element, std::optional<std::string> label, bool enabled, ClickHandler handler) {
    element = std::move(element).role("button");
    if (label) element = std::move(element).aria_label(std::move(*label));
    // `handler` goes out of scope here: nothing keeps it.
    if (!enabled) return std::move(element).aria_state("disabled");
    element = std::move(element).cursor_pointer();
    if (handler)
        element = std::move(element).on_click(
            [handler = std::move(handler)](const kelv::ClickEvent& e, kelv::Window& w, kelv::App& app) { (*handler)(e, w, app); });
    return element;
}

kelv::AnyElement icon_button(IconButtonParams p, const Palette& palette) {
    using namespace kelv;
    const bool reacts = p.enabled && !p.selected;
    const Rgba icon_color = p.selected ? palette.accent : p.color.value_or(palette.text_secondary);
    auto box = div().id(std::move(p.id)).h(p.height).flex_none().flex().items_center().justify_center().rounded(7);
    box = std::move(box).child(icon(p.icon, p.icon_size, icon_color));
    if (p.text) {
        box = std::move(box)
                  .min_w(p.width)
                  .px(8)
                  .gap(6)
                  .text_size(13)
                  .text_color(hsla(p.selected ? palette.accent : palette.text))
                  .child(text(std::move(*p.text)));
    } else {
        box = std::move(box).w(p.width);
    }
    // The tinted look of a toggle that is on is what "pressed" tells a screen reader.
    if (p.selected) box = std::move(box).bg(hsla(palette.accent_soft)).aria_state("pressed");
    if (reacts) {
        box = std::move(box)
                  .hover([c = hsla(palette.hover)](Style& s) { s.background = c; })
                  .active([c = hsla(palette.pressed)](Style& s) { s.background = c; });
    }
    if (!p.enabled) box = std::move(box).opacity(disabled_opacity);
    return clickable(std::move(box), std::move(p.label), p.enabled, std::move(p.on_click));
}

kelv::AnyElement primary_button(PrimaryButtonParams p, const Palette& palette) {
    using namespace kelv;
    auto box = div().id(std::move(p.id)).h(p.height);
    box = p.full_width ? std::move(box).w_full() : std::move(box).flex_none();
    box = std::move(box)
              .flex_row()
              .items_center()
              .justify_center()
              .gap(6)
              .px(14)
              .rounded(8)
              .bg(hsla(palette.primary))
              .border(1)
              .border_color(hsla(Rgba{0, 0, 0, 0.06f}))
              .text_size(13)
              .font_weight(FontWeight::medium)
              .text_color(hsla(palette.on_primary))
              .whitespace_nowrap();
    if (p.enabled) {
        box = std::move(box)
                  .shadow({BoxShadow{hsla(Rgba{0, 0, 0, 0.1f}), {0, 1}, 2, 0}})
                  .hover([c = hsla(palette.primary_hover)](Style& s) { s.background = c; })
                  .active([c = hsla(scale_rgb(palette.primary, 0.88f))](Style& s) { s.background = c; });
    } else {
        box = std::move(box).opacity(disabled_primary_opacity);
    }
    box = std::move(box).child(std::move(p.leading)).child(text(p.label)).child(std::move(p.trailing));
    return clickable(std::move(box), std::move(p.label), p.enabled, std::move(p.on_click));
}

kelv::AnyElement secondary_button(SecondaryButtonParams p, const Palette& palette) {
    using namespace kelv;
    auto box = div().id(std::move(p.id)).h(p.height);
    box = p.full_width ? std::move(box).w_full() : std::move(box).flex_none();
    box = std::move(box)
              .flex_row()
              .items_center()
              .justify_center()
              .px(12)
              .rounded(8)
              .bg(hsla(palette.elevated))
              .border(1)
              .border_color(hsla(palette.border))
              .shadow({BoxShadow{hsla(Rgba{0, 0, 0, 0.04f}), {0, 0.5f}, 1, 0}})
              .text_size(13)
              .text_color(hsla(p.danger ? palette.danger : palette.text))
              .whitespace_nowrap();
    if (p.enabled) {
        box = std::move(box)
                  .hover([c = hsla(palette.hover)](Style& s) { s.background = c; })
                  .active([c = hsla(palette.pressed)](Style& s) { s.background = c; });
    } else {
        box = std::move(box).opacity(disabled_opacity);
    }
    box = std::move(box).child(text(p.label));
    return clickable(std::move(box), std::move(p.label), p.enabled, std::move(p.on_click));
}

}  // namespace vorna::uikit
