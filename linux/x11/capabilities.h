// What the X server and its window manager offer, asked once at start.
#pragma once

#include <xcb/xcb.h>

namespace kelv::linux_platform {

// A compositing manager or an EWMH window manager runs on the screen of `root`.
bool detect_compositor(xcb_connection_t* connection, xcb_window_t root, int screen_number);

// The window manager lists _GTK_FRAME_EXTENTS in _NET_SUPPORTED.
bool gtk_frame_extents_supported(xcb_connection_t* connection, xcb_atom_t net_supported, xcb_atom_t frame_extents,
                                 xcb_window_t root);

} // namespace kelv::linux_platform
