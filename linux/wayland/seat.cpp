// The seat hands out its input devices when it tells its capabilities; each
// announcement replaces the devices it names, and a capability that goes
// away leaves the old device in place (the compositor simply stops sending).
#include <wayland-client.h>

#include "linux/wayland/client.h"
#include "linux/wayland/keyboard.h"
#include "linux/wayland/pointer.h"

namespace kelv::linux_platform {
namespace {

const wl_seat_listener seat_listener{
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { static_cast<WaylandClient*>(data)->handle_seat_capabilities(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

} // namespace

void WaylandClient::listen_to_seat() { wl_seat_add_listener(seat_, &seat_listener, this); }

void WaylandClient::handle_seat_capabilities(std::uint32_t capabilities) {
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0) {
        auto* keyboard = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard, &wayland_keyboard_listener(), this);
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
}

} // namespace kelv::linux_platform
