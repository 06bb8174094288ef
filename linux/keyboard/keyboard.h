// Keyboard helpers shared by the display clients: the XKB context, the
// compose state for the user's locale, turning an XKB key state into the
// framework's keystroke, the US-layout fallback that names keys of non-Latin
// layouts, and the text a pending dead key shows.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <expected>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "kelv/platform/error.h"
#include "kelv/platform/keystroke.h"

namespace kelv::linux_platform {

// Owns one reference of a libxkbcommon object.
template <class T, void (*Unref)(T*)>
class XkbRef {
public:
    XkbRef() = default;
    explicit XkbRef(T* object) : object_(object) {}
    XkbRef(XkbRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    XkbRef& operator=(XkbRef&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.object_, nullptr));
        }
        return *this;
    }
    ~XkbRef() { reset(); }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* object = nullptr) {
        if (object_ != nullptr) {
            Unref(object_);
        }
        object_ = object;
    }

private:
    T* object_ = nullptr;
};

using XkbContext = XkbRef<xkb_context, xkb_context_unref>;
using XkbKeymap = XkbRef<xkb_keymap, xkb_keymap_unref>;
using XkbState = XkbRef<xkb_state, xkb_state_unref>;
using XkbComposeState = XkbRef<xkb_compose_state, xkb_compose_state_unref>;

// A context without the default include paths; clients get keymaps from their server.
std::expected<XkbContext, kelv::Error> create_xkb_context();

// The compose state for LC_CTYPE, falling back to "C"; none when no table compiles.
std::optional<XkbComposeState> create_xkb_compose_state(xkb_context* context);

// The compose state made on a thread of its own with a context of its own:
// reading the locale's table takes milliseconds that a window's start need
// not wait for, and the state is first wanted at a key.
class PendingComposeState {
public:
    PendingComposeState() = default;
    static PendingComposeState start();
    // Waits for the state the first time; none when no table compiles.
    xkb_compose_state* get();
    // The state when it is made already, without waiting: one still being
    // made has nothing to reset.
    xkb_compose_state* if_ready();

private:
    std::future<std::optional<XkbComposeState>> making_;
    std::optional<XkbComposeState> state_;
};

kelv::Keystroke keystroke_from_xkb_state(xkb_state* state, kelv::Modifiers modifiers, std::uint32_t keycode);

// The key's character on the US QWERTY layout (evdev keycode plus 8).
std::optional<char> us_layout_char(std::uint32_t keycode, bool shift);

// The text shown while a dead key waits for its next key.
std::optional<std::string> dead_key_char(std::uint32_t keysym);

// True for keysyms of keys that only modify others (Shift, Control, locks, levels).
bool is_modifier_keysym(std::uint32_t keysym);

// The name of the state's effective layout; empty when the keymap names none.
std::string xkb_layout_name(xkb_state* state);

// The state's effective modifiers (function is never set) and caps lock.
struct XkbModifiers {
    kelv::Modifiers modifiers;
    bool capslock = false;
};
XkbModifiers xkb_modifiers(xkb_state* state);

// What a pressed key did to a compose sequence, for the window's text:
// text to insert first (a cancelled sequence's pre-edit), then the marked
// text to show (a sequence that goes on or starts).
struct ComposeStep {
    std::optional<std::string> insert;
    std::optional<std::string> marked;
};
// Feeds the pressed key's keysym into the compose state. While a sequence
// runs the keystroke types nothing and `pending` is the text it shows (the
// sequence's, else the dead key's); a finished sequence makes the keystroke
// its character and clears `pending`; a cancelled one hands back `pending`
// to insert, and the cancelling key starts a sequence of its own.
ComposeStep feed_compose(xkb_compose_state* compose, std::uint32_t keysym, kelv::Keystroke& keystroke,
                         std::optional<std::string>& pending);

} // namespace kelv::linux_platform
