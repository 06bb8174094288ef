// X11Client's use of the input method: which events go to it first, keys
// forwarded while a context exists, pre-edit and commit handed to windows.
#include <variant>

#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/x11/client.h"

namespace kelv::linux_platform {

std::optional<std::pair<XimClient, std::unique_ptr<XimHandler>>> X11Client::take_xim() {
    if (!xim_client_) {
        log(LogLevel::error, x11_client_log_target, "bug: XIM connection not set");
        return std::nullopt;
    }
    if (!xim_handler_) {
        log(LogLevel::error, x11_client_log_target, "bug: XIM handler not set");
        return std::nullopt;
    }
    auto taken = std::make_pair(std::move(*xim_client_), std::move(xim_handler_));
    xim_client_.reset();
    return taken;
}

void X11Client::restore_xim(XimClient client, std::unique_ptr<XimHandler> handler) {
    xim_client_ = std::move(client);
    xim_handler_ = std::move(handler);
}

std::optional<XimSpot> X11Client::ime_spot(xcb_window_t id) const {
    auto target = window(id);
    if (!target || !target->ime_area) return std::nullopt;
    const kelv::Bounds& area = *target->ime_area;
    return xim_spot(area.right() * target->scale_factor, area.bottom() * target->scale_factor);
}

void X11Client::input_method_step(const xcb_generic_event_t& event) {
    auto taken = take_xim();
    if (!taken) {
        handle_event(event);
        return;
    }
    auto& [client, handler] = *taken;
    const bool was_connected = handler->connected;
    auto filtered = client.filter(event, *handler);
    auto callback = std::exchange(handler->last_event, std::nullopt);
    const bool opened = std::exchange(handler->just_opened, false);
    restore_xim(std::move(client), std::move(handler));

    if (callback) {
        if (auto* key = std::get_if<XimForwardedKey>(&*callback)) {
            handle_event(reinterpret_cast<const xcb_generic_event_t&>(key->event));
        } else if (auto* preedit = std::get_if<XimPreedit>(&*callback)) {
            show_xim_preedit(preedit->window, preedit->text);
        } else if (auto* commit = std::get_if<XimCommit>(&*callback)) {
            if (auto target = window(commit->window)) {
                composing_ = false;
                target->commit_text(commit->text);
            } else {
                log(LogLevel::error, x11_client_log_target, "bug: Failed to get window for XIM commit");
            }
        }
    }
    if (!filtered) {
        // One failure ends the input method for this connection; keys go
        // through the local keyboard handling from now on.
        log(LogLevel::error, x11_client_log_target, fmt::format("XIMClientError: {}", filtered.error().chain()));
        xim_client_.reset();
        xim_handler_.reset();
        composing_ = false;
        handle_event(event);
        return;
    }
    // A window that got focus before the server answered gets its context now.
    if (opened && xim_handler_ && xim_handler_->window != 0) {
        enable_ime();
    }
    if (*filtered) {
        return;
    }
    const std::uint8_t type = event.response_type & 0x7f;
    if (was_connected && (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)) {
        forward_key_to_xim(reinterpret_cast<const xcb_key_press_event_t&>(event));
        return;
    }
    handle_event(event);
}

void X11Client::forward_key_to_xim(const xcb_key_press_event_t& event) {
    auto taken = take_xim();
    if (!taken) return;
    if (!taken->first.forward_key(*taken->second, event)) {
        log(LogLevel::error, x11_client_log_target, "X11: Failed to forward XIM event");
    }
    restore_xim(std::move(taken->first), std::move(taken->second));
}

void X11Client::show_xim_preedit(xcb_window_t id, const std::string& text) {
    auto target = window(id);
    if (!target) {
        log(LogLevel::error, x11_client_log_target, "bug: Failed to get window for XIM preedit");
        return;
    }
    auto taken = take_xim();
    if (!taken) return;
    composing_ = !text.empty();
    restore_xim(std::move(taken->first), std::move(taken->second));
    // An empty pre-edit removes the marked text rather than keeping it.
    target->set_preedit(text);
    // The caret may have moved with the new text: the candidate window follows it.
    if (auto spot = ime_spot(id)) {
        if (auto again = take_xim()) {
            (void)again->first.set_spot(*again->second, *spot);
            restore_xim(std::move(again->first), std::move(again->second));
        }
    }
}

void X11Client::follow_ime_caret(xcb_window_t id) {
    if (!composing_ || keyboard_focus_ != id || !xim_client_ || !xim_handler_ || !xim_handler_->connected) return;
    if (auto spot = ime_spot(id)) {
        (void)xim_client_->set_spot(*xim_handler_, *spot);
    }
}

void X11Client::enable_ime() {
    auto taken = take_xim();
    if (!taken) return;
    auto& [client, handler] = *taken;
    std::optional<XimSpot> spot;
    if (keyboard_focus_) {
        if (!window(*keyboard_focus_)) {
            log(LogLevel::error, x11_client_log_target, "Failed to get window for IME positioning");
            restore_xim(std::move(client), std::move(handler));
            return;
        }
        spot = ime_spot(*keyboard_focus_);
    }
    (void)client.create_context(*handler, spot);
    restore_xim(std::move(client), std::move(handler));
}

void X11Client::reset_ime() {
    composing_ = false;
    if (!xim_client_) return;
    if (!xim_handler_) {
        log(LogLevel::error, x11_client_log_target, "bug: xim handler not set in reset_ime");
        return;
    }
    // Before the server acknowledged a context there is nothing to reset: the
    // request would name context 0, which the server never answers.
    if (!xim_handler_->connected) return;
    (void)xim_client_->reset_context(*xim_handler_);
}

} // namespace kelv::linux_platform
