// The seat's keyboard: the compositor hands over its keymap as a file, keys
// arrive as evdev numbers and are turned into kelv key events through
// libxkbcommon, with the modifiers the compositor reports, dead keys and
// compose sequences shown as marked text, and held keys repeated by a timer
// of the main loop at the rate and delay the compositor asks for.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/platform/keystroke.h"
#include "linux/event_loop/event_loop.h"
#include "linux/keyboard/keyboard.h"

struct wl_keyboard_listener;

namespace kelv::linux_platform {

// The layout name while the seat has no keyboard state.
inline constexpr std::string_view unknown_layout_name = "unknown";

// The keyboard's part of the client state.
struct WaylandKeyboard {
    std::optional<XkbState> keymap_state; // none until the first keymap arrives
    std::optional<XkbComposeState> compose;
    std::optional<std::string> compose_preedit; // shown as marked text while a sequence runs
    std::uint32_t repeat_rate = 16;             // keys per second; 0 repeats nothing
    std::chrono::milliseconds repeat_delay{500};
    std::uint64_t repeat_id = 0; // a new press or a leave retires the running repeat
    std::optional<std::uint32_t> repeat_keycode;
    std::optional<RegistrationToken> repeat_timer;
    kelv::Modifiers modifiers;
    bool capslock = false;
    bool enter_token = false; // focus came in: the next button press is the first mouse
    std::string layout_name{unknown_layout_name};

    // Takes the name of the state's effective layout, or the unknown name
    // without a keyboard state; true when that differs from the name kept before.
    bool update_layout_name();
};

// The listener the client puts on the seat's wl_keyboard; its data is the WaylandClient.
const wl_keyboard_listener& wayland_keyboard_listener();

} // namespace kelv::linux_platform
