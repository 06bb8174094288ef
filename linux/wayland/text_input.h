// The desktop's input method through zwp_text_input_v3: it is switched on
// while a window with a text field has keyboard focus, its pre-edit text
// shows as marked text, committed text is typed (one byte as a key, more as
// an insert), and the caret's rectangle places its candidate window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kelv/geometry/geometry.h"

struct zwp_text_input_v3;
struct zwp_text_input_v3_listener;

namespace kelv::linux_platform {

struct WaylandWindowState;

// x, y, width, height in whole logical pixels.
using TextInputRectangle = std::array<std::int32_t, 4>;

// The input method's part of the client state.
struct WaylandTextInput {
    zwp_text_input_v3* object = nullptr; // none without the manager or a keyboard
    std::optional<std::string> preedit;   // waiting for the next done
    bool composing = false;               // from a pre-edit string to the next commit
    std::optional<bool> enabled;          // the last switch sent; none before the first
    std::optional<TextInputRectangle> cached_rectangle;
};

// The listener the client puts on its text input; its data is the WaylandClient.
const zwp_text_input_v3_listener& wayland_text_input_listener();

// Where the window's text field has its caret (window-relative logical
// pixels), from its text-input handler; none without a handler or a caret.
std::optional<kelv::Bounds> ime_cursor_area(WaylandWindowState& window);

TextInputRectangle text_input_rectangle(const kelv::Bounds& bounds);

} // namespace kelv::linux_platform
