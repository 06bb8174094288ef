#include "linux/wayland/gestures.h"

#include <wayland-client.h>

#include "linux/wayland/client.h"
#include "linux/wayland/protocols/pointer-gestures-unstable-v1-client.h"

namespace kelv::linux_platform {
namespace {

const zwp_pointer_gesture_pinch_v1_listener pinch_listener{
    .begin = [](void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, std::uint32_t, wl_surface*,
                std::uint32_t) { listener_client(data)->handle_pinch_begin(); },
    .update = [](void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, wl_fixed_t, wl_fixed_t, wl_fixed_t scale,
                 wl_fixed_t) { listener_client(data)->handle_pinch_update(wl_fixed_to_double(scale)); },
    .end = [](void* data, zwp_pointer_gesture_pinch_v1*, std::uint32_t, std::uint32_t,
              std::int32_t) { listener_client(data)->handle_pinch_end(); },
};

} // namespace

const zwp_pointer_gesture_pinch_v1_listener& wayland_pinch_listener() { return pinch_listener; }

// A pinch goes to the window under the pointer; with none it changes nothing.
void WaylandClient::handle_pinch_begin() {
    auto window = pointer_focus();
    if (!window) {
        return;
    }
    pinch_scale_ = 1.0f;
    window->handle_input(kelv::PinchEvent{pointer_position_, 0.0f, keyboard_.modifiers, kelv::TouchPhase::started});
}

void WaylandClient::handle_pinch_update(double scale) {
    auto window = pointer_focus();
    if (!window) {
        return;
    }
    const auto current = static_cast<float>(scale);
    const float delta = current - pinch_scale_;
    pinch_scale_ = current;
    window->handle_input(kelv::PinchEvent{pointer_position_, delta, keyboard_.modifiers, kelv::TouchPhase::moved});
}

// A cancelled pinch ends the same way as a finished one.
void WaylandClient::handle_pinch_end() {
    auto window = pointer_focus();
    if (!window) {
        return;
    }
    pinch_scale_ = 1.0f;
    window->handle_input(kelv::PinchEvent{pointer_position_, 0.0f, keyboard_.modifiers, kelv::TouchPhase::ended});
}

} // namespace kelv::linux_platform
