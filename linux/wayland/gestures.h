// Touchpad pinches through zwp_pointer_gesture_pinch_v1: each update's
// scale becomes the change since the previous one, for the window under
// the pointer.
#pragma once

struct zwp_pointer_gesture_pinch_v1_listener;

namespace kelv::linux_platform {

// The listener the client puts on its pinch gesture; its data is the WaylandClient.
const zwp_pointer_gesture_pinch_v1_listener& wayland_pinch_listener();

} // namespace kelv::linux_platform
