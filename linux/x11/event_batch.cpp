#include "linux/x11/event_batch.h"

#include "linux/x11/xkb_protocol.h"

namespace kelv::linux_platform {

bool EventBatch::is_keymap_change(const xcb_generic_event_t& event) const {
    if (xkb_first_event_ == 0 || (event.response_type & 0x7f) != xkb_first_event_) {
        return false;
    }
    // The XKEYBOARD event kind sits in the byte after the response type.
    const std::uint8_t kind = event.pad0;
    return kind == XCB_XKB_MAP_NOTIFY || kind == XCB_XKB_NEW_KEYBOARD_NOTIFY;
}

void EventBatch::flush_release() {
    if (pending_release_) {
        events_.push_back(std::move(pending_release_));
    }
}

void EventBatch::flush_keymap_change() {
    if (pending_keymap_change_) {
        events_.push_back(std::move(pending_keymap_change_));
    }
}

void EventBatch::add(XcbEvent event) {
    const std::uint8_t type = event->response_type & 0x7f;
    switch (type) {
    case XCB_EXPOSE:
        exposed_.insert(reinterpret_cast<const xcb_expose_event_t*>(event.get())->window);
        return;
    case XCB_KEY_PRESS: {
        if (pending_keymap_change_) {
            flush_release();
            flush_keymap_change();
        }
        if (pending_release_) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(pending_release_.get());
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            // Server times wrap; a press stamped before the release counts as simultaneous.
            const auto gap = static_cast<std::int32_t>(press->time - release->time);
            const std::uint32_t elapsed = gap < 0 ? 0 : static_cast<std::uint32_t>(gap);
            if (release->detail != press->detail || elapsed > auto_repeat_window_ms) {
                flush_release();
            } else {
                pending_release_.reset();
            }
        }
        events_.push_back(std::move(event));
        return;
    }
    case XCB_KEY_RELEASE:
        if (pending_keymap_change_) {
            flush_release();
            flush_keymap_change();
        }
        flush_release();
        pending_release_ = std::move(event);
        return;
    default:
        if (is_keymap_change(*event)) {
            flush_release();
            pending_keymap_change_ = std::move(event);
            return;
        }
        flush_release();
        events_.push_back(std::move(event));
        return;
    }
}

std::vector<XcbEvent> EventBatch::take_events() {
    flush_release();
    flush_keymap_change();
    return std::move(events_);
}

} // namespace kelv::linux_platform
