// X11Client's pointer cursor: the style shown over the window under the
// pointer, and hiding it while the user types.
#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/x11/client.h"

namespace kelv::linux_platform {

void X11Client::set_window_cursor(xcb_window_t id, xcb_cursor_t cursor, const char* failure) {
    xcb_connection_t* c = connection_.get();
    const std::uint32_t value = cursor;
    ++cursor_changes_sent_;
    if (auto changed =
            check_x11_request(c, xcb_change_window_attributes_checked(c, id, XCB_CW_CURSOR, &value), failure);
        !changed) {
        log(LogLevel::error, x11_client_log_target, changed.error().chain());
    }
    if (auto flushed = x11_flush(c); !flushed) {
        log(LogLevel::error, x11_client_log_target, flushed.error().chain());
    }
}

void X11Client::set_cursor_style(kelv::CursorStyle style) {
    if (!mouse_focus_) return; // nothing under the pointer: the style is forgotten
    const xcb_window_t id = *mouse_focus_;
    const auto recorded = cursor_styles_.find(id);
    const kelv::CursorStyle current = recorded != cursor_styles_.end() ? recorded->second : kelv::CursorStyle::arrow;
    if (current == style) return;
    if (auto target = window(id); target && target->blocked_by_modal_child()) return;
    cursor_styles_[id] = style;
    if (cursor_hidden_window_ == id) return; // shown when the cursor comes back
    if (!cursors_) return;
    const auto cursor = cursors_->get_cursor_icon(style);
    if (!cursor) return;
    set_window_cursor(id, *cursor, "Failed to set cursor style");
}

void X11Client::hide_cursor_until_mouse_moves() {
    if (cursor_hidden_window_ || !mouse_focus_ || !cursors_) return;
    const xcb_window_t id = *mouse_focus_;
    auto invisible = cursors_->invisible_cursor();
    if (!invisible) {
        log(LogLevel::error, x11_client_log_target,
            invisible.error().context("X11: error while creating invisible cursor").chain());
        return;
    }
    set_window_cursor(id, *invisible, "Failed to hide cursor");
    cursor_hidden_window_ = id;
}

void X11Client::restore_cursor_after_hide() {
    const auto hidden = std::exchange(cursor_hidden_window_, std::nullopt);
    if (!hidden || !cursors_) return;
    const auto recorded = cursor_styles_.find(*hidden);
    const kelv::CursorStyle style = recorded != cursor_styles_.end() ? recorded->second : kelv::CursorStyle::arrow;
    const auto cursor = cursors_->get_cursor_icon(style);
    if (!cursor) {
        log(LogLevel::warn, x11_client_log_target,
            fmt::format("X11: no cursor icon available to restore {} after hide; cursor may stay invisible",
                        static_cast<int>(style)));
        return;
    }
    set_window_cursor(*hidden, *cursor, "Failed to restore cursor style after hide");
}

} // namespace kelv::linux_platform
