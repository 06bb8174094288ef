// The seat hands out its input devices when it tells its capabilities; each
// announcement replaces the devices it names, and a capability that goes
// away leaves the old device in place (the compositor simply stops sending).
#include <wayland-client.h>

#include "linux/wayland/client.h"
#include "linux/wayland/keyboard.h"
#include "linux/wayland/pointer.h"
#include "linux/wayland/protocols/cursor-shape-v1-client.h"
#include "linux/wayland/protocols/pointer-gestures-unstable-v1-client.h"
#include "linux/wayland/protocols/text-input-unstable-v3-client.h"
#include "linux/wayland/gestures.h"

namespace kelv::linux_platform {
namespace {

const wl_seat_listener seat_listener{
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { listener_client(data)->handle_seat_capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

} // namespace

void WaylandClient::listen_to_seat() { wl_seat_add_listener(seat_, &seat_listener, this); }

void WaylandClient::handle_seat_capabilities(std::uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        auto* keyboard = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard, &wayland_keyboard_listener(), this);
        create_text_input();
        if (keyboard_object_ != nullptr) {
            wl_keyboard_release(keyboard_object_);
        }
        keyboard_object_ = keyboard;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0) {
        auto* pointer = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer, &wayland_pointer_listener(), this);
        if (pointer_ != nullptr) {
            wl_pointer_release(pointer_);
        }
        pointer_ = pointer;
        create_pointer_companions();
    }
}

// A new text input starts with no composition of the old one.
void WaylandClient::create_text_input() {
    if (text_input_.object != nullptr) {
        zwp_text_input_v3_destroy(text_input_.object);
        text_input_.object = nullptr;
    }
    text_input_.preedit.reset();
    text_input_.composing = false;
    if (globals_.text_input_manager != nullptr) {
        text_input_.object = zwp_text_input_manager_v3_get_text_input(
            reinterpret_cast<zwp_text_input_manager_v3*>(globals_.text_input_manager), seat_);
        zwp_text_input_v3_add_listener(text_input_.object, &wayland_text_input_listener(), this);
    }
}

// The cursor-shape device and the pinch gesture belong to one pointer.
void WaylandClient::create_pointer_companions() {
    if (cursor_shape_device_ != nullptr) {
        wp_cursor_shape_device_v1_destroy(cursor_shape_device_);
        cursor_shape_device_ = nullptr;
    }
    if (globals_.cursor_shape_manager != nullptr) {
        cursor_shape_device_ = wp_cursor_shape_manager_v1_get_pointer(
            reinterpret_cast<wp_cursor_shape_manager_v1*>(globals_.cursor_shape_manager), pointer_);
    }
    if (pinch_ != nullptr) {
        zwp_pointer_gesture_pinch_v1_destroy(pinch_);
        pinch_ = nullptr;
    }
    if (globals_.gestures != nullptr) {
        pinch_ = zwp_pointer_gestures_v1_get_pinch_gesture(reinterpret_cast<zwp_pointer_gestures_v1*>(globals_.gestures),
                                                           pointer_);
        zwp_pointer_gesture_pinch_v1_add_listener(pinch_, &wayland_pinch_listener(), this);
    }
}

std::optional<LastPress> WaylandClient::last_press() const {
    if (!last_press_ || !last_press_->surface_id || !window_by_surface(*last_press_->surface_id)) {
        return std::nullopt;
    }
    return last_press_;
}

void WaylandClient::release_seat_devices() {
    if (keyboard_object_ != nullptr) {
        wl_keyboard_release(keyboard_object_);
        keyboard_object_ = nullptr;
    }
    if (pointer_ != nullptr) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
    }
    if (cursor_shape_device_ != nullptr) {
        wp_cursor_shape_device_v1_destroy(cursor_shape_device_);
        cursor_shape_device_ = nullptr;
    }
    if (pinch_ != nullptr) {
        zwp_pointer_gesture_pinch_v1_destroy(pinch_);
        pinch_ = nullptr;
    }
    if (text_input_.object != nullptr) {
        zwp_text_input_v3_destroy(text_input_.object);
        text_input_.object = nullptr;
    }
}

} // namespace kelv::linux_platform
