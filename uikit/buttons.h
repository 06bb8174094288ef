#pragma once
// Buttons: `clickable` turns a box into an accessible button with a pointing-hand cursor and
// a click handler; icon, primary and secondary buttons are built on it. A disabled control
// loses its hover and pressed looks, the cursor and its listener, and is drawn faded. A
// selected icon button (a toggle that is on) is "pressed" for assistive programs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::uikit {

// Shared by the button and the listener registered on its element.
using ClickHandler = std::shared_ptr<const std::function<void(const kelv::ClickEvent&, kelv::Window&, kelv::App&)>>;
ClickHandler click_handler(std::function<void(const kelv::ClickEvent&, kelv::Window&, kelv::App&)> f);

// Opacity of a disabled control (the primary button fades less: it keeps more colour).
inline constexpr float disabled_opacity = 0.32f;
inline constexpr float disabled_primary_opacity = 0.4f;

struct IconButtonParams {
    ClickHandler on_click;
    std::string icon;
    std::string id;
    std::optional<std::string> label;  // accessibility label
    std::optional<std::string> text;   // shown beside the icon; the button then grows to fit it
    float width = 28;
    float height = 28;
    float icon_size = 16;
    std::optional<Rgba> color;  // replaces the default icon colour
    bool selected = false;
    bool enabled = true;
};

struct PrimaryButtonParams {
    ClickHandler on_click;
    kelv::AnyElement leading;
    kelv::AnyElement trailing;
    std::string id;
    std::string label;
    float height = 30;
    bool enabled = true;
    bool full_width = false;
};

struct SecondaryButtonParams {
    ClickHandler on_click;
    std::string id;
    std::string label;
    float height = 30;
    bool enabled = true;
    bool full_width = false;
    bool danger = false;
};

// Role button always; the label when given; when enabled the pointing hand and a click
// listener calling the handler; when disabled neither, the state "disabled", and the
// handler is let go.
kelv::Div clickable(kelv::Div element, std::optional<std::string> label, bool enabled, ClickHandler handler);

kelv::AnyElement icon_button(IconButtonParams params, const Palette& palette);
kelv::AnyElement primary_button(PrimaryButtonParams params, const Palette& palette);
kelv::AnyElement secondary_button(SecondaryButtonParams params, const Palette& palette);

}  // namespace vorna::uikit
