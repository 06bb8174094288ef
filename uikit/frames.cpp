#include "uikit/frames.h"

namespace vorna::uikit {

kelv::AnyElement segmented_button_group(std::vector<kelv::AnyElement> children, const Palette& p, float height) {
    return kelv::div()
        .flex_row()
        .items_center()
        .h(height)
        .flex_none()
        .px(2)
        .rounded(8)
        .bg(hsla(p.control))
        .border(1)
        .border_color(hsla(p.border))
        .children_from(std::move(children));
}

kelv::AnyElement input_frame(bool focused, std::optional<float> height, const Palette& p, kelv::AnyElement child) {
    using namespace kelv;
    auto frame = div()
                     .relative_position()
                     .w_full()
                     .flex_row()
                     .items_center()
                     .px(10)
                     .rounded(9)
                     .bg(hsla(p.field))
                     .border(1)
                     .border_color(hsla(focused ? p.accent_border : p.border))
                     .text_size(13)
                     .text_color(hsla(p.text));
    if (height) frame = std::move(frame).h(*height);
    // The ring lies 4 px outside the frame and takes no room, so focusing moves
    // nothing. It is there unfocused too, without colour: the content keeps its
    // place among the children, so a press and its release land on the same
    // element while the focus comes or goes between them.
    frame = std::move(frame).child(div().absolute().inset(-4).rounded(12).border(3).border_color(
        focused ? hsla(p.accent_soft) : kelv::Hsla{0, 0, 0, 0}));
    return std::move(frame).child(std::move(child));
}

kelv::AnyElement divider(const Palette& p) { return kelv::div().w_full().h(1).flex_none().bg(hsla(p.separator)); }

}  // namespace vorna::uikit
