#include "linux/wayland/text_input.h"

#include <wayland-client.h>

#include "linux/wayland/client.h"
#include "linux/wayland/configure.h"
#include "linux/wayland/protocols/text-input-unstable-v3-client.h"

namespace kelv::linux_platform {
namespace {

std::optional<std::string> text_of(const char* text) {
    return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

const zwp_text_input_v3_listener text_input_listener{
    .enter = [](void* data, zwp_text_input_v3*, wl_surface*) { listener_client(data)->handle_text_input_enter(); },
    .leave = [](void* data, zwp_text_input_v3*, wl_surface*) { listener_client(data)->handle_text_input_leave(); },
    .preedit_string = [](void* data, zwp_text_input_v3*, const char* text, std::int32_t,
                         std::int32_t) { listener_client(data)->handle_text_input_preedit(text_of(text)); },
    .commit_string = [](void* data, zwp_text_input_v3*,
                        const char* text) { listener_client(data)->handle_text_input_commit(text_of(text)); },
    .delete_surrounding_text = [](void*, zwp_text_input_v3*, std::uint32_t, std::uint32_t) {},
    .done = [](void* data, zwp_text_input_v3*, std::uint32_t serial) { listener_client(data)->handle_text_input_done(serial); },
};

void send_rectangle(zwp_text_input_v3* object, const TextInputRectangle& rectangle) {
    zwp_text_input_v3_set_cursor_rectangle(object, rectangle[0], rectangle[1], rectangle[2], rectangle[3]);
}

} // namespace

const zwp_text_input_v3_listener& wayland_text_input_listener() { return text_input_listener; }

std::optional<kelv::Bounds> ime_cursor_area(WaylandWindowState& window) {
    if (!window.input_handler) {
        return std::nullopt;
    }
    // Taken out while asked: the handler may reach the window again.
    auto handler = std::move(window.input_handler);
    std::optional<kelv::Bounds> area;
    if (auto caret = handler->selected_text_range()) {
        area = handler->bounds_for_range(*caret);
    }
    if (!window.input_handler) {
        window.input_handler = std::move(handler);
    }
    return area;
}

TextInputRectangle text_input_rectangle(const kelv::Bounds& bounds) {
    return {truncate_to_i32(bounds.origin.x), truncate_to_i32(bounds.origin.y), truncate_to_i32(bounds.size.width),
            truncate_to_i32(bounds.size.height)};
}

void WaylandClient::enable_text_input() {
    text_input_.enabled = true;
    text_input_.cached_rectangle.reset();
    if (text_input_.object == nullptr) {
        return;
    }
    zwp_text_input_v3_enable(text_input_.object);
    zwp_text_input_v3_set_content_type(text_input_.object, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    std::optional<TextInputRectangle> sent;
    if (auto window = keyboard_focus()) {
        if (auto area = ime_cursor_area(*window)) {
            sent = text_input_rectangle(*area);
            send_rectangle(text_input_.object, *sent);
        }
    }
    zwp_text_input_v3_commit(text_input_.object);
    text_input_.cached_rectangle = sent;
}

void WaylandClient::disable_text_input() {
    text_input_.enabled = false;
    text_input_.composing = false;
    if (text_input_.object == nullptr) {
        return;
    }
    zwp_text_input_v3_disable(text_input_.object);
    zwp_text_input_v3_commit(text_input_.object);
}

void WaylandClient::sync_text_input() {
    auto window = keyboard_focus();
    if (!window) {
        return;
    }
    const bool accepts = window->input_handler != nullptr;
    if (text_input_.enabled != accepts) {
        accepts ? enable_text_input() : disable_text_input();
    }
}

void WaylandClient::update_text_input_caret(const WaylandWindowState& window, kelv::Bounds caret) {
    if (!window.active || keyboard_.compose_preedit || text_input_.object == nullptr) {
        return;
    }
    const auto rectangle = text_input_rectangle(caret);
    if (text_input_.cached_rectangle == rectangle) {
        return;
    }
    text_input_.cached_rectangle = rectangle;
    send_rectangle(text_input_.object, rectangle);
    zwp_text_input_v3_commit(text_input_.object);
}

void WaylandClient::handle_text_input_enter() { enable_text_input(); }

void WaylandClient::handle_text_input_leave() { disable_text_input(); }

void WaylandClient::handle_text_input_preedit(std::optional<std::string> text) {
    text_input_.composing = true;
    text_input_.preedit = std::move(text);
}

void WaylandClient::handle_text_input_commit(std::optional<std::string> text) {
    text_input_.composing = false;
    auto window = keyboard_focus();
    if (!window || !text) {
        return;
    }
    // One byte is what a key types, so it takes the key's road (shortcuts, key handlers).
    if (text->size() == 1) {
        window->handle_input(kelv::KeyDownEvent{kelv::Keystroke{*text, *text, {}}, false, false});
        return;
    }
    window->handle_ime({ImeInput::Kind::insert_text, std::move(*text)});
}

void WaylandClient::handle_text_input_done(std::uint32_t serial) {
    const auto previous = latest_serial(SerialKind::input_method);
    record_serial(SerialKind::input_method, serial);
    auto window = keyboard_focus();
    if (!window) {
        return;
    }
    auto preedit = std::exchange(text_input_.preedit, std::nullopt);
    if (!preedit) {
        text_input_.composing = false;
        window->handle_ime({ImeInput::Kind::delete_marked_text, {}});
        return;
    }
    window->handle_ime({ImeInput::Kind::set_marked_text, *preedit});
    auto area = ime_cursor_area(*window);
    if (!area || text_input_.object == nullptr) {
        return;
    }
    const auto rectangle = text_input_rectangle(*area);
    if (previous != serial) {
        send_rectangle(text_input_.object, rectangle);
    } else if (text_input_.cached_rectangle != rectangle) {
        text_input_.cached_rectangle = rectangle;
        send_rectangle(text_input_.object, rectangle);
        zwp_text_input_v3_commit(text_input_.object);
    }
}

} // namespace kelv::linux_platform
