#pragma once
// The frame the program's sheets and dialogs share: a header with an icon badge, a title and
// an optional message under it, the caller's body, and a footer bar for the caller's buttons.
// The card lays out and colours only; it has no listeners of its own. Its title is a heading
// and its message a note for assistive technology.
//
// Held to a height smaller than it needs (a sheet in a small window), the header and the
// footer keep theirs and the body ("dialog-body") scrolls, so the buttons stay in view.

#include <optional>
#include <string>
#include <vector>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::uikit {

struct DialogCardParams {
    std::string title;
    std::optional<std::string> message;  // wraps to as many lines as it takes, as the title does
    std::string icon;
    std::optional<Rgba> badge_color;  // none: Palette accent
    float width = 420;
    // The body's scroll position, kept by the caller from frame to frame: with it a
    // scroll bar shows how far down a body taller than the card is; without it the
    // body still scrolls, without a bar.
    std::optional<kelv::ScrollHandle> body_scroll;
};

kelv::AnyElement dialog_card(DialogCardParams params, kelv::AnyElement header_trailing, kelv::AnyElement body,
                             std::vector<kelv::AnyElement> footer_leading, std::vector<kelv::AnyElement> footer_trailing,
                             const Palette& palette);

// A rounded square tile tinted with `color` holding the icon in that colour.
kelv::AnyElement icon_badge(std::string_view icon_name, Rgba color, float size);

}  // namespace vorna::uikit
