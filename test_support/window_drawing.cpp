#include "test_support/window_drawing.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/damage.h>

#include <cstdlib>

#include "test_support/patience.h"

namespace vorna::testing {

void WindowDrawing::Disconnect::operator()(xcb_connection_t* c) const { xcb_disconnect(c); }

std::expected<WindowDrawing, std::string> WindowDrawing::watch(const std::string& display, std::uint32_t window) {
    WindowDrawing drawing;
    drawing.connection_.reset(xcb_connect(display.c_str(), nullptr));
    xcb_connection_t* c = drawing.connection_.get();
    if (xcb_connection_has_error(c) != 0) return std::unexpected("cannot connect to " + display);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_damage_id);
    if (extension == nullptr || extension->present == 0) return std::unexpected(display + " has no DAMAGE extension");
    drawing.report_type_ = static_cast<std::uint8_t>(extension->first_event + XCB_DAMAGE_NOTIFY);
    // The server takes no other damage request before the client has said which version it speaks.
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    // Raw rectangles: a report for every drawing, none to acknowledge.
    const xcb_void_cookie_t created = xcb_damage_create_checked(c, xcb_generate_id(c), window,
                                                                XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    if (xcb_generic_error_t* error = xcb_request_check(c, created)) {
        std::free(error);
        return std::unexpected("cannot watch window " + std::to_string(window));
    }
    return drawing;
}

std::size_t WindowDrawing::read_until(std::chrono::steady_clock::time_point until, bool first_only) {
    xcb_connection_t* c = connection_.get();
    std::size_t reports = 0;
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == report_type_) ++reports;
            std::free(event);
        }
        if (first_only && reports > 0) return reports;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(c) != 0) return reports;
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

bool WindowDrawing::next() { return read_until(std::chrono::steady_clock::now() + event_patience, true) > 0; }

bool WindowDrawing::quiet_for(std::chrono::milliseconds stretch) {
    const auto deadline = std::chrono::steady_clock::now() + event_patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_until(std::chrono::steady_clock::now() + stretch, true) == 0) return true;
    }
    return false;
}

std::size_t WindowDrawing::count_over(std::chrono::milliseconds stretch) {
    return read_until(std::chrono::steady_clock::now() + stretch, false);
}

} // namespace vorna::testing
