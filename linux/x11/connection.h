// The X11 connection as the backend shares it, and the one home of X11 error
// texts: connection errors, protocol errors of checked requests, flushing.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "kelv/platform/error.h"

namespace kelv::linux_platform {

// The client, its windows and their presenters share one connection; it
// closes when the last of them lets go.
using XcbConnection = std::shared_ptr<xcb_connection_t>;
XcbConnection adopt_xcb_connection(xcb_connection_t* connection);

// Replies and events that XCB allocates with malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using XcbOwned = std::unique_ptr<T, FreeDeleter>;

// The fixed text of a connection error code (xcb_connection_has_error).
kelv::Error describe_x11_connection_error(int code);

// "BadWindow (error 3, request 12.0, value 0x200001)".
std::string describe_x11_error(const xcb_generic_error_t& error);

std::expected<void, kelv::Error> x11_flush(xcb_connection_t* connection);

// Waits for a request sent with the _checked variant; the error carries
// `context` as its message and the X11 error as its cause.
std::expected<void, kelv::Error> check_x11_request(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                                                   std::string_view context);

// The reply of a request, or an error under `context`: the X11 error, or the
// connection's error when there is neither reply nor X11 error.
template <class Reply, class Cookie>
std::expected<XcbOwned<Reply>, kelv::Error>
x11_reply(xcb_connection_t* connection, Cookie cookie,
          Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**), std::string_view context) {
    xcb_generic_error_t* error = nullptr;
    XcbOwned<Reply> reply(fetch(connection, cookie, &error));
    if (error != nullptr) {
        XcbOwned<xcb_generic_error_t> owned(error);
        return std::unexpected(kelv::Error{std::string(context), {describe_x11_error(*owned)}});
    }
    if (!reply) {
        return std::unexpected(describe_x11_connection_error(xcb_connection_has_error(connection)).context(std::string(context)));
    }
    return reply;
}

// The screen of the connection's setup at `index`; null when there is none.
const xcb_screen_t* screen_at(xcb_connection_t* connection, int index);

// An X11 error found by polling events (a request whose reply was not waited for).
bool is_x11_error(const xcb_generic_event_t& event);

// Logical to device pixels and back for protocol integers: truncation toward
// zero with saturation at the 32-bit limits, NaN giving 0.
std::int32_t saturate_to_i32(double value);
std::int32_t device_pixels(float logical, float scale_factor);

} // namespace kelv::linux_platform
