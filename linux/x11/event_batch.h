// One drain of the X11 connection, grouped before any event is handled:
// Expose events become a set of windows to repaint, a key release followed
// within 20 ms by a press of the same key is the server's auto-repeat and is
// dropped, and a run of keymap notifications collapses into its latest.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "linux/x11/connection.h"

namespace kelv::linux_platform {

using XcbEvent = XcbOwned<xcb_generic_event_t>;

class EventBatch {
public:
    static constexpr std::uint32_t auto_repeat_window_ms = 20;

    // `xkb_first_event`: the XKEYBOARD extension's event base (0 when absent).
    explicit EventBatch(std::uint8_t xkb_first_event) : xkb_first_event_(xkb_first_event) {}

    void add(XcbEvent event);
    // Flushes the held release and keymap change; gives the events in order.
    std::vector<XcbEvent> take_events();
    std::set<xcb_window_t> take_exposed() { return std::move(exposed_); }

private:
    bool is_keymap_change(const xcb_generic_event_t& event) const;
    void flush_release();
    void flush_keymap_change();

    std::uint8_t xkb_first_event_;
    std::vector<XcbEvent> events_;
    std::set<xcb_window_t> exposed_;
    XcbEvent pending_release_;
    XcbEvent pending_keymap_change_;
};

} // namespace kelv::linux_platform
