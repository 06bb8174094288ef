// The X input method client of one X11 connection: finds the server named by
// XMODIFIERS, creates input contexts, forwards keys and turns the server's
// pre-edit and commit messages into callback events for the X11 client.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kelv/platform/error.h"

struct _xcb_xim_t;

namespace kelv::linux_platform {

// What the last server message asks the X11 client to do.
struct XimForwardedKey {
    xcb_key_press_event_t event;
};
struct XimPreedit {
    xcb_window_t window = 0;
    std::string text;
};
struct XimCommit {
    xcb_window_t window = 0;
    std::string text;
};
using XimCallbackEvent = std::variant<XimForwardedKey, XimPreedit, XimCommit>;

// The receiver of the library's callbacks; lives at a fixed address because
// the library holds a pointer to it.
struct XimHandler {
    // The window input goes to: the keyboard-focused window of the last FocusIn.
    xcb_window_t window = 0;
    std::uint16_t context_id = 0;
    // The server acknowledged an input context; keys are forwarded from then on.
    bool connected = false;
    // The method opened during the last filter call: a context can be asked for now.
    bool just_opened = false;
    // A request that the server answers is on its way; later ones wait for the answer.
    bool awaiting_reply = false;
    // The server went away or broke the protocol.
    std::optional<std::string> failure;
    bool compound_text = true;
    std::optional<XimCallbackEvent> last_event;
};

// Spot location for the server's candidate window, device pixels. The XIM
// wire point is 16-bit signed, so coordinates are clamped into 0..32767.
struct XimSpot {
    std::int16_t x = 0;
    std::int16_t y = 0;
};
XimSpot xim_spot(float x, float y);

class XimClient {
public:
    // None when the library cannot be set up; a missing server is no failure:
    // the client waits for one to appear.
    static std::optional<XimClient> connect(xcb_connection_t* connection, int screen, XimHandler& handler);
    XimClient(XimClient&&) noexcept = default;
    XimClient& operator=(XimClient&&) noexcept = default;
    ~XimClient();

    // True when the event belonged to the input-method transport; an error
    // once the server is gone or broke the protocol.
    std::expected<bool, kelv::Error> filter(const xcb_generic_event_t& event, XimHandler& handler);
    // Asks for a context on the handler's window; the acknowledgement sets
    // the handler's context id and connected flag.
    bool create_context(XimHandler& handler, std::optional<XimSpot> spot);
    bool set_spot(XimHandler& handler, XimSpot spot);
    bool reset_context(XimHandler& handler);
    bool forward_key(XimHandler& handler, const xcb_key_press_event_t& event);

private:
    // The library sends a request queued behind an unanswered one only from
    // its next call, not when the answer arrives: a key typed while the
    // candidate window moves would wait for the next key. So requests wait
    // here while an answer is due and leave after the filter saw it.
    struct HeldContext {
        std::optional<XimSpot> spot;
    };
    struct HeldSpot {
        XimSpot spot;
    };
    struct HeldReset {};
    struct HeldKey {
        xcb_key_press_event_t event;
    };
    using HeldRequest = std::variant<HeldContext, HeldSpot, HeldReset, HeldKey>;
    bool send_or_hold(XimHandler& handler, HeldRequest request);
    bool send(XimHandler& handler, const HeldRequest& request);
    void send_held(XimHandler& handler);

    struct Destroy {
        void operator()(_xcb_xim_t* im) const;
    };
    XimClient(_xcb_xim_t* im, xcb_connection_t* connection) : im_(im), connection_(connection) {}
    // Requests leave when the connection is flushed; the event loop only
    // flushes what it writes itself.
    bool flushed(bool sent) const;
    std::unique_ptr<_xcb_xim_t, Destroy> im_;
    xcb_connection_t* connection_;
    std::deque<HeldRequest> held_;
};

} // namespace kelv::linux_platform
