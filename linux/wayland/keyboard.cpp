#include "linux/wayland/keyboard.h"

#include <sys/mman.h>

#include <array>
#include <cstring>

#include <wayland-client.h>

#include "base/unique_fd.h"
#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/stored_callback.h"
#include "linux/wayland/client.h"

namespace kelv::linux_platform {
namespace {

std::optional<std::uint32_t> surface_id_of(wl_surface* surface) {
    if (surface == nullptr) {
        return std::nullopt;
    }
    return proxy_id(surface);
}

const wl_keyboard_listener keyboard_listener{
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                 std::uint32_t size) { listener_client(data)->handle_keyboard_keymap(format, fd, size); },
    .enter = [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                wl_array*) { listener_client(data)->handle_keyboard_enter(surface_id_of(surface)); },
    .leave = [](void* data, wl_keyboard*, std::uint32_t,
                wl_surface* surface) { listener_client(data)->handle_keyboard_leave(surface_id_of(surface)); },
    .key = [](void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key,
              std::uint32_t state) { listener_client(data)->handle_keyboard_key(serial, key, state); },
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                    std::uint32_t locked, std::uint32_t group) {
        listener_client(data)->handle_keyboard_modifiers(depressed, latched, locked, group);
    },
    .repeat_info = [](void* data, wl_keyboard*, std::int32_t rate,
                      std::int32_t delay) { listener_client(data)->handle_keyboard_repeat_info(rate, delay); },
};

// The keymap the compositor wrote into a file, compiled in a context without include paths.
std::expected<std::pair<XkbContext, XkbKeymap>, kelv::Error> compile_keymap(int fd, std::uint32_t size) {
    auto context = create_xkb_context();
    if (!context) {
        return std::unexpected(context.error());
    }
    void* mapped = size == 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        return std::unexpected(kelv::Error{"failed to map the keymap file", {std::strerror(errno)}});
    }
    // The text ends at its NUL; what follows it is padding.
    const auto* text = static_cast<const char*>(mapped);
    XkbKeymap keymap(xkb_keymap_new_from_buffer(context->get(), text, ::strnlen(text, size),
                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    ::munmap(mapped, size);
    if (!keymap) {
        return std::unexpected(kelv::Error{"libxkbcommon failed to compile the keymap", {}});
    }
    return std::pair{std::move(*context), std::move(keymap)};
}

} // namespace

const wl_keyboard_listener& wayland_keyboard_listener() { return keyboard_listener; }

void WaylandClient::handle_keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size) {
    const vorna::base::UniqueFd file(fd);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP) {
        log(LogLevel::error, wayland_client_log_target, "Received keymap format NoKeymap, expected XkbV1");
        return;
    }
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        return;
    }
    auto compiled = compile_keymap(file.get(), size);
    if (!compiled) {
        log(LogLevel::error, wayland_client_log_target, "Failed to process Wayland keymap: " + compiled.error().chain());
        return;
    }
    auto& [context, keymap] = *compiled;
    XkbState state(xkb_state_new(keymap.get()));
    if (!state) {
        log(LogLevel::error, wayland_client_log_target,
            "Failed to process Wayland keymap: libxkbcommon failed to create a keyboard state");
        return;
    }
    keyboard_.keymap_state = std::move(state);
    keyboard_.compose = create_xkb_compose_state(context.get());
    update_keyboard_layout();
}

void WaylandClient::handle_keyboard_enter(std::optional<std::uint32_t> surface_id) {
    auto window = surface_id ? window_by_surface(*surface_id) : nullptr;
    keyboard_focus_ = window ? surface_id : std::nullopt;
    keyboard_.enter_token = true;
    if (window) {
        window->set_focused(true);
    }
}

void WaylandClient::handle_keyboard_leave(std::optional<std::uint32_t> surface_id) {
    auto window = surface_id ? window_by_surface(*surface_id) : nullptr;
    keyboard_focus_.reset();
    keyboard_.enter_token = false;
    ++keyboard_.repeat_id;
    restore_hidden_cursor();
    if (!window) {
        return;
    }
    if (keyboard_.compose) {
        xkb_compose_state_reset(keyboard_.compose->get());
    }
    keyboard_.compose_preedit.reset();
    window->handle_ime({ImeInput::Kind::delete_marked_text, {}});
    window->set_focused(false);
}

void WaylandClient::handle_keyboard_key(std::uint32_t serial, std::uint32_t key, std::uint32_t state) {
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    if (!pressed && state != WL_KEYBOARD_KEY_STATE_RELEASED) {
        return;
    }
    auto window = keyboard_focus();
    if (pressed) {
        last_press_ = LastPress{window ? std::optional(window->surface_id) : std::nullopt, serial};
        record_serial(SerialKind::key_press, serial);
    }
    if (!window || !keyboard_.keymap_state) {
        return;
    }
    xkb_state* xkb = keyboard_.keymap_state->get();
    const std::uint32_t keycode = key + 8;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(xkb, keycode);
    if (is_modifier_keysym(keysym)) {
        return;
    }
    kelv::Keystroke keystroke = keystroke_from_xkb_state(xkb, keyboard_.modifiers, keycode);
    if (!pressed) {
        if (keyboard_.repeat_keycode == keycode) {
            keyboard_.repeat_keycode.reset();
        }
        window->handle_input(kelv::KeyUpEvent{std::move(keystroke)});
        return;
    }

    // What the compose step shows goes to the window after the client's state is settled.
    ComposeStep step;
    if (keyboard_.compose) {
        step = feed_compose(keyboard_.compose->get(), keysym, keystroke, keyboard_.compose_preedit);
    }

    kelv::KeyDownEvent event{std::move(keystroke), false, false};
    start_key_repeat(keycode, event);
    if (step.insert) {
        window->handle_ime({ImeInput::Kind::insert_text, *step.insert});
    }
    if (step.marked) {
        window->handle_ime({ImeInput::Kind::set_marked_text, *step.marked});
    }
    window->handle_input(std::move(event));
}

void WaylandClient::start_key_repeat(std::uint32_t keycode, const kelv::KeyDownEvent& event) {
    const auto id = ++keyboard_.repeat_id;
    keyboard_.repeat_keycode = keycode;
    // The timer of an earlier key would retire itself at its next deadline; it goes now.
    if (keyboard_.repeat_timer) {
        loop_.remove(*keyboard_.repeat_timer);
        keyboard_.repeat_timer.reset();
    }
    KeyRepeatTimer<WaylandClient> timer(weak_from_this(), id, event, keyboard_.repeat_rate);
    auto token = loop_.insert_timer(std::chrono::steady_clock::now() + keyboard_.repeat_delay,
                                    [timer = std::move(timer)](Instant deadline) { return on_key_repeat(timer, deadline); });
    if (!token) {
        log(LogLevel::error, wayland_client_log_target, "failed to start the key repeat: " + token.error());
        return;
    }
    keyboard_.repeat_timer = *token;
}

void WaylandClient::handle_keyboard_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                              std::uint32_t group) {
    if (!keyboard_.keymap_state) {
        return;
    }
    xkb_state* xkb = keyboard_.keymap_state->get();
    const auto previous_layout = xkb_state_serialize_layout(xkb, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_update_mask(xkb, depressed, latched, locked, 0, 0, group);
    const auto [modifiers, capslock] = xkb_modifiers(xkb);
    keyboard_.modifiers = modifiers;
    keyboard_.capslock = capslock;
    if (auto window = keyboard_focus()) {
        window->handle_input(kelv::ModifiersChangedEvent{keyboard_.modifiers, keyboard_.capslock});
    }
    if (previous_layout != group) {
        update_keyboard_layout();
    }
}

void WaylandClient::handle_keyboard_repeat_info(std::int32_t rate, std::int32_t delay) {
    keyboard_.repeat_rate = static_cast<std::uint32_t>(rate);
    keyboard_.repeat_delay = std::chrono::milliseconds(delay);
}

bool WaylandKeyboard::update_layout_name() {
    std::string name = keymap_state ? xkb_layout_name(keymap_state->get()) : std::string(unknown_layout_name);
    if (name == layout_name) {
        return false;
    }
    layout_name = std::move(name);
    return true;
}

void WaylandClient::update_keyboard_layout() {
    if (!keyboard_.update_layout_name()) {
        return;
    }
    if (common_) {
        invoke_stored_callback(common_->on_keyboard_layout_changed);
    }
}

std::shared_ptr<WaylandWindowState> WaylandClient::keyboard_focus() const {
    return keyboard_focus_ ? window_by_surface(*keyboard_focus_) : nullptr;
}

} // namespace kelv::linux_platform
