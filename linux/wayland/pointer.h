// The seat's pointer: enter, motion, buttons (with click counts and the
// first-mouse flag) and leave reach the window under it as kelv mouse
// events, and the axis events of one pointer frame become one scroll event.
// Cursors and gestures are not handled here.
#pragma once

#include <cstdint>
#include <optional>

#include "kelv/platform/input_event.h"

struct wl_pointer_listener;

namespace kelv::linux_platform {

// The listener the client puts on the seat's wl_pointer; its data is the WaylandClient.
const wl_pointer_listener& wayland_pointer_listener();

// The kelv button of a Linux input button code (BTN_LEFT ...); none for others.
std::optional<kelv::MouseButton> mouse_button_from_code(std::uint32_t code);

} // namespace kelv::linux_platform
