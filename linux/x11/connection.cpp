#include "linux/x11/connection.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <fmt/format.h>

namespace kelv::linux_platform {

XcbConnection adopt_xcb_connection(xcb_connection_t* connection) {
    return XcbConnection(connection, [](xcb_connection_t* c) { xcb_disconnect(c); });
}

kelv::Error describe_x11_connection_error(int code) {
    switch (code) {
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return {"X11 connection: Unsupported extension", {}};
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return {"X11 connection: Maximum request length exceeded", {}};
    case XCB_CONN_CLOSED_FDPASSING_FAILED: return {"X11 connection: File descriptor passing failed", {}};
    case XCB_CONN_CLOSED_PARSE_ERR: return {"Parse error in X11 response", {"the display name could not be parsed"}};
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return {"X11 connection: Insufficient memory", {}};
    case XCB_CONN_ERROR: return {"X11 connection: IOError", {"the connection to the X server broke"}};
    default: return {"X11 connection: Unknown error", {}};
    }
}

namespace {
std::string_view core_error_name(std::uint8_t code) {
    static constexpr std::string_view names[] = {
        "Success",  "BadRequest", "BadValue",    "BadWindow", "BadPixmap",         "BadAtom",
        "BadCursor", "BadFont",   "BadMatch",    "BadDrawable", "BadAccess",       "BadAlloc",
        "BadColor", "BadGC",      "BadIDChoice", "BadName",   "BadLength",         "BadImplementation"};
    return code < std::size(names) ? names[code] : std::string_view("extension error");
}
} // namespace

std::string describe_x11_error(const xcb_generic_error_t& error) {
    return fmt::format("{} (error {}, request {}.{}, value 0x{:x})", core_error_name(error.error_code), error.error_code,
                       error.major_code, error.minor_code, error.resource_id);
}

std::expected<void, kelv::Error> x11_flush(xcb_connection_t* connection) {
    if (xcb_flush(connection) <= 0) {
        return std::unexpected(
            describe_x11_connection_error(xcb_connection_has_error(connection)).context("X11 flush failed"));
    }
    return {};
}

std::expected<void, kelv::Error> check_x11_request(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                                                   std::string_view context) {
    XcbOwned<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    if (error) {
        return std::unexpected(kelv::Error{std::string(context), {describe_x11_error(*error)}});
    }
    if (int code = xcb_connection_has_error(connection); code != 0) {
        return std::unexpected(describe_x11_connection_error(code).context(std::string(context)));
    }
    return {};
}

const xcb_screen_t* screen_at(xcb_connection_t* connection, int index) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (index < 0 || index >= xcb_setup_roots_length(setup)) {
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < index; ++i) {
        xcb_screen_next(&screens);
    }
    return screens.data;
}

bool is_x11_error(const xcb_generic_event_t& event) { return event.response_type == 0; }

std::int32_t saturate_to_i32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, low, high)));
}

std::int32_t device_pixels(float logical, float scale_factor) {
    return saturate_to_i32(std::round(static_cast<double>(logical) * static_cast<double>(scale_factor)));
}

} // namespace kelv::linux_platform
