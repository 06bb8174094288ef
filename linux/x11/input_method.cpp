#include "linux/x11/input_method.h"

#include <xcb-imdkit/imclient.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "linux/log/log.h"
#include "linux/x11/compound_text.h"

namespace kelv::linux_platform {

namespace {

XimHandler& handler_of(void* user_data) { return *static_cast<XimHandler*>(user_data); }

std::string server_text(const XimHandler& handler, const char* bytes, std::size_t length) {
    const std::string_view raw(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    if (handler.compound_text) return ctext_to_utf8(raw);
    return std::string(raw);
}

void on_open(xcb_xim_t*, void* user_data) { handler_of(user_data).just_opened = true; }

void on_context_created(xcb_xim_t*, xcb_xic_t ic, void* user_data) {
    auto& handler = handler_of(user_data);
    handler.awaiting_reply = false;
    if (ic == 0) return; // the request could not be sent: no context exists
    handler.context_id = ic;
    handler.connected = true;
}

// Also called when the request could not be sent or the server refused it.
void on_values_set(xcb_xim_t*, xcb_xic_t, void* user_data) { handler_of(user_data).awaiting_reply = false; }

void on_forward_event(xcb_xim_t*, xcb_xic_t, xcb_key_press_event_t* event, void* user_data) {
    if (event != nullptr) handler_of(user_data).last_event = XimForwardedKey{*event};
}

void on_commit(xcb_xim_t* im, xcb_xic_t, uint32_t flag, char* str, uint32_t length, uint32_t*, size_t keysyms,
               void* user_data) {
    auto& handler = handler_of(user_data);
    if ((flag & XCB_XIM_LOOKUP_KEYSYM) != 0 || keysyms != 0) {
        log(LogLevel::warn, x11_client_log_target, "XIM commit with a keysym is not supported; ignored");
        return;
    }
    handler.compound_text = xcb_xim_get_encoding(im) == XCB_XIM_COMPOUND_TEXT;
    handler.last_event = XimCommit{handler.window, server_text(handler, str, length)};
}

void on_preedit_draw(xcb_xim_t* im, xcb_xic_t, xcb_im_preedit_draw_fr_t* frame, void* user_data) {
    auto& handler = handler_of(user_data);
    handler.compound_text = xcb_xim_get_encoding(im) == XCB_XIM_COMPOUND_TEXT;
    // Status bit 0 says the draw carries no string: the pre-edit is cleared.
    const bool has_text = frame != nullptr && (frame->status & 1u) == 0;
    handler.last_event = XimPreedit{
        handler.window,
        has_text ? server_text(handler, reinterpret_cast<const char*>(frame->preedit_string), frame->length_of_preedit_string)
                 : std::string()};
}

void on_preedit_done(xcb_xim_t*, xcb_xic_t, void* user_data) {
    auto& handler = handler_of(user_data);
    handler.last_event = XimPreedit{handler.window, {}};
}

void on_disconnected(xcb_xim_t*, void* user_data) {
    handler_of(user_data).failure = "the input method server disconnected";
}

void log_nothing(const char*, ...) {}

} // namespace

XimSpot xim_spot(float x, float y) {
    auto clamp = [](float value) {
        if (!(value > 0.0f)) return std::int16_t{0};
        return static_cast<std::int16_t>(std::min(std::floor(value), 32767.0f));
    };
    return {clamp(x), clamp(y)};
}

void XimClient::Destroy::operator()(_xcb_xim_t* im) const {
    xcb_xim_close(im);
    xcb_xim_destroy(im);
}

XimClient::~XimClient() = default;

std::optional<XimClient> XimClient::connect(xcb_connection_t* connection, int screen, XimHandler& handler) {
    // A null name makes the library read XMODIFIERS.
    xcb_xim_t* im = xcb_xim_create(connection, screen, nullptr);
    if (im == nullptr) return std::nullopt;
    XimClient client(im, connection);
    xcb_xim_set_log_handler(im, log_nothing);
    xcb_xim_set_use_compound_text(im, true);
    xcb_xim_set_use_utf8_string(im, true);
    static const xcb_xim_im_callback callbacks = {
        .set_event_mask = nullptr,
        .forward_event = on_forward_event,
        .commit_string = on_commit,
        .geometry = nullptr,
        .preedit_start = nullptr,
        .preedit_draw = on_preedit_draw,
        .preedit_caret = nullptr,
        .preedit_done = on_preedit_done,
        .status_start = nullptr,
        .status_draw_text = nullptr,
        .status_draw_bitmap = nullptr,
        .status_done = nullptr,
        .sync = nullptr,
        .disconnected = on_disconnected,
    };
    xcb_xim_set_im_callback(im, &callbacks, &handler);
    // With auto-connect the library keeps watching for a server to appear,
    // so a session without one is no error.
    client.flushed(xcb_xim_open(im, on_open, true, &handler));
    return client;
}

bool XimClient::flushed(bool sent) const {
    xcb_flush(connection_);
    return sent;
}

std::expected<bool, kelv::Error> XimClient::filter(const xcb_generic_event_t& event, XimHandler& handler) {
    handler.just_opened = false;
    const bool consumed = flushed(xcb_xim_filter_event(im_.get(), const_cast<xcb_generic_event_t*>(&event)));
    if (handler.failure) {
        return std::unexpected(kelv::Error{*std::exchange(handler.failure, std::nullopt), {}});
    }
    if (consumed) send_held(handler);
    return consumed;
}

bool XimClient::create_context(XimHandler& handler, std::optional<XimSpot> spot) {
    return send_or_hold(handler, HeldContext{spot});
}

bool XimClient::set_spot(XimHandler& handler, XimSpot spot) { return send_or_hold(handler, HeldSpot{spot}); }

bool XimClient::reset_context(XimHandler& handler) { return send_or_hold(handler, HeldReset{}); }

bool XimClient::forward_key(XimHandler& handler, const xcb_key_press_event_t& event) {
    return send_or_hold(handler, HeldKey{event});
}

bool XimClient::send_or_hold(XimHandler& handler, HeldRequest request) {
    if (handler.awaiting_reply || !held_.empty()) {
        held_.push_back(std::move(request));
        return true;
    }
    return send(handler, request);
}

void XimClient::send_held(XimHandler& handler) {
    while (!handler.awaiting_reply && !held_.empty()) {
        HeldRequest next = std::move(held_.front());
        held_.pop_front();
        (void)send(handler, next);
    }
}

bool XimClient::send(XimHandler& handler, const HeldRequest& request) {
    // Set before the call: when sending fails inside it, the library answers
    // through the callback at once, which clears the flag again. Keys get no
    // answer, and the library reports none for a reset (it does not hold the
    // requests after one), so neither is waited for.
    handler.awaiting_reply = std::holds_alternative<HeldContext>(request) || std::holds_alternative<HeldSpot>(request);
    bool sent = false;
    if (const auto* context = std::get_if<HeldContext>(&request)) {
        std::uint32_t style = XCB_IM_PreeditCallbacks;
        std::uint32_t window = handler.window;
        // The pre-edit attributes always go along: servers built on the common
        // server library create no context for a pre-edit style without them.
        // Before the caret is known the spot is the window's corner; the caret's
        // first report moves it.
        const XimSpot at = context->spot.value_or(XimSpot{});
        xcb_point_t point{at.x, at.y};
        xcb_xim_nested_list preedit = xcb_xim_create_nested_list(im_.get(), XCB_XIM_XNSpotLocation, &point, nullptr);
        sent = xcb_xim_create_ic(im_.get(), on_context_created, &handler, XCB_XIM_XNInputStyle, &style,
                                 XCB_XIM_XNClientWindow, &window, XCB_XIM_XNFocusWindow, &window,
                                 XCB_XIM_XNPreeditAttributes, &preedit, nullptr);
        free(preedit.data);
    } else if (const auto* spot = std::get_if<HeldSpot>(&request)) {
        xcb_point_t point{spot->spot.x, spot->spot.y};
        xcb_xim_nested_list preedit = xcb_xim_create_nested_list(im_.get(), XCB_XIM_XNSpotLocation, &point, nullptr);
        sent = xcb_xim_set_ic_values(im_.get(), handler.context_id, on_values_set, &handler,
                                     XCB_XIM_XNPreeditAttributes, &preedit, nullptr);
        free(preedit.data);
    } else if (std::holds_alternative<HeldReset>(request)) {
        sent = xcb_xim_reset_ic(im_.get(), handler.context_id, nullptr, nullptr);
    } else if (const auto* key = std::get_if<HeldKey>(&request)) {
        auto copy = key->event;
        sent = xcb_xim_forward_event(im_.get(), handler.context_id, &copy);
    }
    // A request the library refused has no answer to wait for.
    if (!sent) handler.awaiting_reply = false;
    return flushed(sent);
}

} // namespace kelv::linux_platform
