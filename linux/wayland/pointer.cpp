#include "linux/wayland/pointer.h"

#include <linux/input-event-codes.h>

#include <wayland-client.h>

#include "linux/wayland/client.h"

namespace kelv::linux_platform {

std::optional<kelv::MouseButton> mouse_button_from_code(std::uint32_t code) {
    switch (code) {
    case BTN_LEFT: return kelv::MouseButton::left;
    case BTN_RIGHT: return kelv::MouseButton::right;
    case BTN_MIDDLE: return kelv::MouseButton::middle;
    case BTN_SIDE: return kelv::MouseButton::back;
    case BTN_EXTRA: return kelv::MouseButton::forward;
    default: return std::nullopt;
    }
}

namespace {

WaylandClient* pointer_client(void* data) { return static_cast<WaylandClient*>(data); }

kelv::Point point_of(wl_fixed_t x, wl_fixed_t y) {
    return {static_cast<float>(wl_fixed_to_double(x)), static_cast<float>(wl_fixed_to_double(y))};
}

const wl_pointer_listener pointer_listener{
    .enter =
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            if (surface != nullptr) {
                pointer_client(data)->handle_pointer_enter(serial, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(surface)),
                                                           point_of(x, y));
            }
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { pointer_client(data)->handle_pointer_leave(); },
    .motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { pointer_client(data)->handle_pointer_motion(point_of(x, y)); },
    .button = [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                 std::uint32_t state) {
        pointer_client(data)->handle_pointer_button(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

} // namespace

const wl_pointer_listener& wayland_pointer_listener() { return pointer_listener; }

void WaylandClient::handle_pointer_enter(std::uint32_t serial, std::uint32_t surface_id, kelv::Point position) {
    record_serial(SerialKind::pointer_enter, serial);
    pointer_focus_ = surface_id;
    pointer_position_ = position;
    if (auto window = window_by_surface(surface_id)) {
        window->set_hovered(true);
        window->handle_input(kelv::MouseMoveEvent{position, pressed_button_, {}});
    }
}

void WaylandClient::handle_pointer_leave() {
    auto focused = pointer_focus_ ? window_by_surface(*pointer_focus_) : nullptr;
    pointer_focus_.reset();
    if (focused) {
        focused->handle_input(kelv::MouseExitEvent{pointer_position_, pressed_button_, {}});
        focused->set_hovered(false);
    }
}

void WaylandClient::handle_pointer_motion(kelv::Point position) {
    pointer_position_ = position;
    if (auto window = pointer_focus_ ? window_by_surface(*pointer_focus_) : nullptr) {
        window->handle_input(kelv::MouseMoveEvent{position, pressed_button_, {}});
    }
}

void WaylandClient::handle_pointer_button(std::uint32_t serial, std::uint32_t code, bool pressed) {
    auto button = mouse_button_from_code(code);
    auto window = pointer_focus_ ? window_by_surface(*pointer_focus_) : nullptr;
    if (pressed) {
        record_serial(SerialKind::pointer_press, serial);
        last_press_ = LastPress{window ? std::optional(window->surface_id) : std::nullopt, serial};
    }
    if (!button || !window) {
        return;
    }
    if (pressed) {
        pressed_button_ = *button;
        window->handle_input(kelv::MouseDownEvent{*button, pointer_position_, {}, 1, false});
    } else {
        pressed_button_.reset();
        window->handle_input(kelv::MouseUpEvent{*button, pointer_position_, {}, 1});
    }
}

} // namespace kelv::linux_platform
