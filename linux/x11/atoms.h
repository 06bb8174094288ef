// The atoms the X11 client interns at start, in their fixed order.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "kelv/platform/error.h"

namespace kelv::linux_platform {

inline constexpr std::array<std::string_view, 50> x11_atom_names = {
    "XA_ATOM", "XdndAware", "XdndStatus", "XdndEnter", "XdndLeave", "XdndPosition", "XdndSelection", "XdndDrop",
    "XdndFinished", "XdndTypeList", "XdndActionCopy", "text/uri-list", "TARGETS", "UTF8_STRING", "TEXT", "STRING",
    "text/plain;charset=utf-8", "text/plain", "XDND_DATA", "INCR", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
    "WM_TRANSIENT_FOR", "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FOCUSED", "_NET_ACTIVE_WINDOW", "_NET_WM_SYNC_REQUEST",
    "_NET_WM_SYNC_REQUEST_COUNTER", "_NET_WM_BYPASS_COMPOSITOR", "_NET_WM_MOVERESIZE", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL", "_NET_WM_SYNC",
    "_NET_SUPPORTED", "_MOTIF_WM_HINTS", "_GTK_SHOW_WINDOW_MENU", "_GTK_FRAME_EXTENTS", "_GTK_EDGE_CONSTRAINTS",
    "_NET_CLIENT_LIST_STACKING", "_VORNA_XDND_DATA"};

struct X11Atoms {
    xcb_atom_t XA_ATOM, XdndAware, XdndStatus, XdndEnter, XdndLeave, XdndPosition, XdndSelection, XdndDrop,
        XdndFinished, XdndTypeList, XdndActionCopy, TextUriList, TARGETS, UTF8_STRING, TEXT, STRING,
        TextPlainUtf8, TextPlain, XDND_DATA, INCR, WM_PROTOCOLS, WM_DELETE_WINDOW, WM_CHANGE_STATE, WM_TRANSIENT_FOR,
        _NET_WM_PID, _NET_WM_NAME, _NET_WM_ICON, _NET_WM_STATE, _NET_WM_STATE_MAXIMIZED_VERT,
        _NET_WM_STATE_MAXIMIZED_HORZ, _NET_WM_STATE_FULLSCREEN, _NET_WM_STATE_HIDDEN, _NET_WM_STATE_FOCUSED,
        _NET_ACTIVE_WINDOW, _NET_WM_SYNC_REQUEST, _NET_WM_SYNC_REQUEST_COUNTER, _NET_WM_BYPASS_COMPOSITOR,
        _NET_WM_MOVERESIZE, _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NOTIFICATION, _NET_WM_WINDOW_TYPE_DIALOG,
        _NET_WM_STATE_MODAL, _NET_WM_SYNC, _NET_SUPPORTED, _MOTIF_WM_HINTS, _GTK_SHOW_WINDOW_MENU,
        _GTK_FRAME_EXTENTS, _GTK_EDGE_CONSTRAINTS, _NET_CLIENT_LIST_STACKING,
        XDND_DATA_SPARE; // where a drop's list comes while an abandoned one may still come to XDND_DATA

    // The requests in flight; every one is sent before any reply is awaited.
    struct Pending {
        xcb_connection_t* connection = nullptr;
        std::vector<xcb_intern_atom_cookie_t> cookies;
    };
    static std::expected<Pending, kelv::Error> intern(xcb_connection_t* connection);
    // Waits for the replies in table order; the first failure fails the whole set.
    static std::expected<X11Atoms, kelv::Error> collect(Pending pending);
};
static_assert(sizeof(X11Atoms) == sizeof(xcb_atom_t) * x11_atom_names.size());

} // namespace kelv::linux_platform
