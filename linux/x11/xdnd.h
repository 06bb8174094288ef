// The drop-target side of XDND: which offered type to ask for, the answers
// to the source, and the paths of a dropped text/uri-list.
#pragma once

#include <xcb/xcb.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "linux/x11/atoms.h"

namespace kelv::linux_platform {

bool is_accepted_xdnd_type(const X11Atoms& atoms, xcb_atom_t type);

// The first accepted type of the source's XdndTypeList, or 0.
xcb_atom_t xdnd_type_from_type_list(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t source);

// Paths are the only thing a drop brings us: the answer accepts only when
// the source offers text/uri-list, so the source shows the right cursor and
// never drops for nothing.
void xdnd_send_status(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t ours, xcb_window_t source,
                      xcb_atom_t action, bool accept);
// `accepted`: the drop was taken, as a copy; otherwise the source hears that nothing was done.
void xdnd_send_finished(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t ours, xcb_window_t source,
                        bool accepted);

} // namespace kelv::linux_platform
