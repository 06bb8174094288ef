// Dragging files out of a window to any other X client: the XDND source
// (protocol version 5, one type "text/uri-list", the copy action only). The
// steps are computed from the drag's state alone, so the protocol's order can
// be checked without a server; the X11 client sends them.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/x11/atoms.h"

namespace kelv::linux_platform {

struct X11WindowState;

inline constexpr std::string_view xdnd_source_log_target = "kelv_linux::linux::x11::xdnd_source";
// A dropped-on target that never finishes cannot hold the drag longer than this.
inline constexpr std::chrono::seconds xdnd_answer_limit{10};

enum class XdndPhase : std::uint8_t { Dragging = 0, DropPending = 1, DropSent = 2 };
enum class XdndAcceptance : std::uint8_t { none, refused, accepted };

struct XdndPosition {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t time = 0;
    friend bool operator==(const XdndPosition&, const XdndPosition&) = default;
};

struct XdndDrag {
    std::string uri_list;
    XdndPhase phase = XdndPhase::Dragging;
    std::uint32_t release_time = 0;
    xcb_window_t target = 0;
    bool waiting_for_status = false;
    XdndAcceptance acceptance = XdndAcceptance::none;
    std::uint64_t drag_id = 0;
    std::optional<XdndPosition> pending_position;
    xcb_window_t source_window = 0;
    std::uint32_t start_time = 0;
    std::shared_ptr<X11WindowState> window;
};

struct XdndSourceMessage {
    enum class Kind : std::uint16_t { Enter = 0, Position = 1, Leave = 2, Drop = 3 };
    Kind kind = Kind::Enter;
    xcb_window_t target = 0;
    std::uint32_t version = 0;     // Enter
    XdndPosition position;         // Position (root coordinates); Drop uses its time
    friend bool operator==(const XdndSourceMessage&, const XdndSourceMessage&) = default;
};

struct XdndStep {
    std::vector<XdndSourceMessage> messages;
    bool finished = false;
    friend bool operator==(const XdndStep&, const XdndStep&) = default;
};

// A window under the pointer that speaks XDND, and its protocol version.
struct XdndTargetWindow {
    xcb_window_t window = 0;
    std::uint32_t version = 0;
};

// The pointer moved to (x, y) over `found` (none: no aware window).
XdndStep drag_position_step(XdndDrag& drag, std::optional<XdndTargetWindow> found, XdndPosition position);
// The button was released over `found`.
XdndStep drag_release_step(XdndDrag& drag, std::optional<XdndTargetWindow> found, std::uint32_t time);
// The release step proper: Drop to an accepting target, Leave to any other.
XdndStep drag_source_next_event(XdndDrag& drag, std::uint32_t time);
// An XdndStatus (data words l[0]..l[4]) from the target.
XdndStep drag_status_step(XdndDrag& drag, const std::array<std::uint32_t, 5>& data, xcb_atom_t copy_action);
// The answer timer ran out for this drag.
XdndStep drag_timeout_step(XdndDrag& drag);

// The deepest aware window under the pointer, at most 16 levels below `root`.
std::optional<XdndTargetWindow> find_xdnd_target(xcb_connection_t* connection, xcb_atom_t xdnd_aware,
                                                 xcb_window_t root);
void send_xdnd_messages(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t source,
                        const std::vector<XdndSourceMessage>& messages);

} // namespace kelv::linux_platform
