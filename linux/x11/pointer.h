// Pointer input on X11: wheel buttons, modifier masks and
// the smooth-scroll valuators of XInput 2 devices.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>

#include "kelv/platform/error.h"
#include "kelv/platform/input_event.h"
#include "linux/platform/click_counter.h"

namespace kelv::linux_platform {

// Shift bit 0, control bit 2, alt bit 3 (Mod1), platform bit 6 (Mod4).
kelv::Modifiers modifiers_from_state(std::uint32_t mask);

// XInput button numbers 1 left, 2 middle, 3 right, 8 back, 9 forward.
std::optional<kelv::MouseButton> mouse_button_from_xi(std::uint32_t detail);

// The held button of a motion or crossing event: left, else middle, else right.
std::optional<kelv::MouseButton> pressed_button_from_mask(std::span<const std::uint32_t> buttons);

// Lines scrolled by a wheel button (4 to 7); Shift turns vertical into horizontal.
kelv::Point wheel_button_delta(std::uint32_t button, bool shift);

struct ScrollAxis {
    std::uint16_t valuator = 0;
    double multiplier = 1.0; // lines per valuator unit: 3 / increment
    std::optional<double> last;
};
struct ScrollDevice {
    std::optional<ScrollAxis> horizontal;
    std::optional<ScrollAxis> vertical;
};
using ScrollDevices = std::map<std::uint16_t, ScrollDevice>;

// The slave pointers and their scroll axes, keeping the last values known in `current`.
std::expected<ScrollDevices, kelv::Error> query_pointer_device_states(xcb_connection_t* connection,
                                                                      const ScrollDevices& current);

// Lines moved since the last report of each axis (last - current); an axis's
// first report only sets its base.
std::optional<kelv::Point> scroll_delta(ScrollDevice& device, std::span<const std::uint32_t> valuator_mask,
                                        std::span<const xcb_input_fp3232_t> values);

void reset_all_scroll_positions(ScrollDevices& devices);

} // namespace kelv::linux_platform
