// The pointer cursors of one X11 connection: each style loaded from the
// cursor theme at most once, and the invisible cursor shown while typing.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <expected>
#include <map>
#include <optional>

#include "kelv/platform/error.h"
#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

class X11Cursors {
public:
    // The theme is found the freedesktop way (XCURSOR_PATH, XCURSOR_THEME,
    // the Xcursor resources); a connection without one still gets core cursors.
    X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen);
    ~X11Cursors();
    X11Cursors(const X11Cursors&) = delete;
    X11Cursors& operator=(const X11Cursors&) = delete;

    // The style's cursor: its first name the theme has, else "left_ptr".
    // Each style is loaded and, when it falls back, logged only once; none
    // when even "left_ptr" cannot be had.
    std::optional<xcb_cursor_t> get_cursor_icon(kelv::CursorStyle style);

    // A 1×1 cursor with an empty mask, made on first use and kept.
    std::expected<xcb_cursor_t, kelv::Error> invisible_cursor();

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_cursor_context_t* loader_ = nullptr;
    std::map<kelv::CursorStyle, std::optional<xcb_cursor_t>> cache_;
    std::optional<xcb_cursor_t> invisible_;
};

} // namespace kelv::linux_platform
