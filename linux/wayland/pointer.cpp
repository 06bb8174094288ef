#include "linux/wayland/pointer.h"

#include <linux/input-event-codes.h>

#include <wayland-client.h>

#include "linux/wayland/client.h"
#include "linux/wayland/connection.h"

namespace kelv::linux_platform {

std::optional<kelv::MouseButton> mouse_button_from_code(std::uint32_t code) {
    switch (code) {
    case BTN_LEFT: return kelv::MouseButton::left;
    case BTN_RIGHT: return kelv::MouseButton::right;
    case BTN_MIDDLE: return kelv::MouseButton::middle;
    case BTN_SIDE:
    case BTN_BACK: return kelv::MouseButton::back;
    case BTN_EXTRA:
    case BTN_FORWARD: return kelv::MouseButton::forward;
    default: return std::nullopt;
    }
}

namespace {

const wl_pointer_listener pointer_listener{
    .enter =
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            if (surface != nullptr) {
                listener_client(data)->handle_pointer_enter(serial, proxy_id(surface),
                                                           point_of(x, y));
            }
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { listener_client(data)->handle_pointer_leave(); },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { listener_client(data)->handle_pointer_motion(point_of(x, y)); },
    .button = [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                 std::uint32_t state) {
        listener_client(data)->handle_pointer_button(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    .axis = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t axis,
               wl_fixed_t value) { listener_client(data)->handle_pointer_axis(axis, wl_fixed_to_double(value), false); },
    .frame = [](void* data, wl_pointer*) { listener_client(data)->handle_pointer_frame(); },
    .axis_source = [](void* data, wl_pointer*,
                      std::uint32_t source) { listener_client(data)->handle_pointer_axis_source(source); },
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void* data, wl_pointer*, std::uint32_t axis,
                        std::int32_t discrete) { listener_client(data)->handle_pointer_axis(axis, discrete, true); },
    .axis_value120 = [](void* data, wl_pointer*, std::uint32_t axis, std::int32_t value120) {
        listener_client(data)->handle_pointer_axis(axis, value120 / 120.0, true);
    },
};

} // namespace

const wl_pointer_listener& wayland_pointer_listener() { return pointer_listener; }

void WaylandClient::handle_pointer_enter(std::uint32_t serial, std::uint32_t surface_id, kelv::Point position) {
    record_serial(SerialKind::pointer_enter, serial);
    pointer_position_ = position;
    pressed_button_.reset();
    auto window = window_by_surface(surface_id);
    if (!window) {
        return;
    }
    pointer_focus_ = surface_id;
    keyboard_.enter_token = false;
    cursor_hidden_window_.reset();
    // The compositor leaves the cursor to us on every enter; without a style yet it is the arrow.
    show_cursor(cursor_style_.value_or(kelv::CursorStyle::arrow), serial, window);
    window->set_hovered(true);
    window->handle_input(kelv::MouseMoveEvent{position, std::nullopt, keyboard_.modifiers});
}

void WaylandClient::handle_pointer_leave() {
    auto focused = pointer_focus();
    if (!pointer_focus_) {
        return;
    }
    const kelv::MouseExitEvent exit{pointer_position_, pressed_button_, keyboard_.modifiers};
    pointer_focus_.reset();
    pressed_button_.reset();
    cursor_hidden_window_.reset();
    if (focused) {
        focused->handle_input(exit);
        focused->set_hovered(false);
    }
}

void WaylandClient::handle_pointer_motion(kelv::Point position) {
    auto window = pointer_focus();
    if (!window) {
        return;
    }
    pointer_position_ = position;
    restore_hidden_cursor();
    // A window behind a modal dialog takes no pointer input: it shows the arrow.
    if (window->blocked_by_modal_child() && cursor_style_ != kelv::CursorStyle::arrow) {
        cursor_style_ = kelv::CursorStyle::arrow;
        show_cursor(kelv::CursorStyle::arrow, latest_serial(SerialKind::pointer_enter), window);
    }
    if (keyboard_focus_ == pointer_focus_) {
        keyboard_.enter_token = false;
    }
    window->handle_input(kelv::MouseMoveEvent{position, pressed_button_, keyboard_.modifiers});
}

void WaylandClient::handle_pointer_button(std::uint32_t serial, std::uint32_t time, std::uint32_t code, bool pressed) {
    auto button = mouse_button_from_code(code);
    auto window = pointer_focus();
    if (pressed) {
        record_serial(SerialKind::pointer_press, serial);
        last_press_ = LastPress{window ? std::optional(window->surface_id) : std::nullopt, serial};
    }
    if (!button || !window) {
        return;
    }
    if (!pressed) {
        pressed_button_.reset();
        window->handle_input(kelv::MouseUpEvent{*button, pointer_position_, keyboard_.modifiers, clicks_.count});
        return;
    }
    // A click ends a pending composition where it is, before the caret can move.
    if (auto typing = keyboard_focus(); typing && text_input_.composing && text_input_.object != nullptr) {
        disable_text_input();
        enable_text_input();
        typing->handle_ime({ImeInput::Kind::unmark_text, {}});
    } else if (typing) {
        if (auto pending = std::exchange(keyboard_.compose_preedit, std::nullopt); pending && keyboard_.compose) {
            xkb_compose_state_reset(keyboard_.compose->get());
            typing->handle_ime({ImeInput::Kind::insert_text, *pending});
        }
    }
    // The compositor's time of the press (milliseconds on a clock of its
    // own), not the time it is handled: a slow frame between the two presses
    // of a double click must not split it.
    const auto pressed_at = std::chrono::steady_clock::time_point(std::chrono::milliseconds(time));
    const int count = clicks_.press(*button, pointer_position_, pressed_at);
    pressed_button_ = *button;
    const bool first_mouse = std::exchange(keyboard_.enter_token, false);
    window->handle_input(kelv::MouseDownEvent{*button, pointer_position_, keyboard_.modifiers, count, first_mouse});
}

void WaylandClient::handle_pointer_axis_source(std::uint32_t source) {
    if (source <= WL_POINTER_AXIS_SOURCE_WHEEL_TILT) {
        scroll_.source = source;
    }
}

void WaylandClient::handle_pointer_axis(std::uint32_t axis, double value, bool discrete) {
    if (axis > WL_POINTER_AXIS_HORIZONTAL_SCROLL) {
        return;
    }
    // A wheel's smooth values repeat what its notches say.
    if (!discrete && scroll_.source == WL_POINTER_AXIS_SOURCE_WHEEL) {
        return;
    }
    scroll_.seen = true;
    auto& delta = discrete ? scroll_.discrete : scroll_.continuous;
    if (!delta) {
        delta = kelv::Point{0, 0};
    }
    // Shift turns the wheel sideways; both axes scroll against the finger's direction.
    const bool horizontal = axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL || keyboard_.modifiers.shift;
    const float step = static_cast<float>(value) * 3.0f * -1.0f;
    (horizontal ? delta->x : delta->y) += step;
}

void WaylandClient::handle_pointer_frame() {
    if (!std::exchange(scroll_.seen, false)) {
        return;
    }
    auto continuous = std::exchange(scroll_.continuous, std::nullopt);
    auto discrete = std::exchange(scroll_.discrete, std::nullopt);
    auto window = pointer_focus();
    if (!window || (!continuous && !discrete)) {
        return;
    }
    const auto delta = continuous ? kelv::ScrollDelta::pixels(continuous->x, continuous->y)
                                  : kelv::ScrollDelta::lines(discrete->x, discrete->y);
    window->handle_input(
        kelv::ScrollWheelEvent{pointer_position_, delta, keyboard_.modifiers, kelv::TouchPhase::moved});
}

std::shared_ptr<WaylandWindowState> WaylandClient::pointer_focus() const {
    return pointer_focus_ ? window_by_surface(*pointer_focus_) : nullptr;
}

} // namespace kelv::linux_platform
