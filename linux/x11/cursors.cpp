#include "linux/x11/cursors.h"

#include <string>

#include <fmt/format.h>

#include "linux/platform/cursor_load_error.h"
#include "linux/platform/cursor_names.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {

namespace {

constexpr const char* fallback_name = "left_ptr";

} // namespace

X11Cursors::X11Cursors(xcb_connection_t* connection, xcb_screen_t* screen)
    : connection_(connection), root_(screen != nullptr ? screen->root : XCB_NONE) {
    if (screen == nullptr || xcb_cursor_context_new(connection, screen, &loader_) < 0) {
        loader_ = nullptr;
    }
}

X11Cursors::~X11Cursors() {
    if (loader_ != nullptr) xcb_cursor_context_free(loader_);
}

std::optional<xcb_cursor_t> X11Cursors::get_cursor_icon(kelv::CursorStyle style) {
    if (auto cached = cache_.find(style); cached != cache_.end()) {
        return cached->second;
    }
    const auto names = cursor_icon_names(style);
    std::optional<xcb_cursor_t> outcome;
    if (loader_ != nullptr) {
        for (std::string_view name : names) {
            // A name the theme lacks loads as 0 and is simply skipped.
            const xcb_cursor_t cursor = xcb_cursor_load_cursor(loader_, std::string(name).c_str());
            if (cursor != XCB_CURSOR_NONE) {
                outcome = cursor;
                break;
            }
        }
    }
    if (!outcome) {
        const kelv::Error missing{fmt::format("did not find cursor icons {}", quoted_cursor_names(names)), {}};
        if (loader_ != nullptr) {
            // The fallback is kept even when the theme yields 0 for it: X shows its default then.
            outcome = xcb_cursor_load_cursor(loader_, fallback_name);
            log_cursor_load_error(
                missing.context(fmt::format("X11: error loading cursor icon, falling back on default icon '{}'", fallback_name)));
        } else {
            log_cursor_load_error(missing.context("no cursor loader for this screen")
                                      .context(fmt::format("X11: error loading default cursor fallback '{}'", fallback_name)));
        }
    }
    cache_.emplace(style, outcome);
    return outcome;
}

std::expected<xcb_cursor_t, kelv::Error> X11Cursors::invisible_cursor() {
    if (invisible_) return *invisible_;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    if (auto made = check_x11_request(connection_, xcb_create_pixmap_checked(connection_, 1, pixmap, root_, 1, 1),
                                      "X11 CreatePixmap failed");
        !made) {
        return std::unexpected(made.error());
    }
    const xcb_cursor_t cursor = xcb_generate_id(connection_);
    auto made = check_x11_request(
        connection_, xcb_create_cursor_checked(connection_, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0),
        "X11 CreateCursor failed");
    xcb_free_pixmap(connection_, pixmap);
    (void)x11_flush(connection_);
    if (!made) return std::unexpected(made.error());
    invisible_ = cursor;
    return cursor;
}

} // namespace kelv::linux_platform
