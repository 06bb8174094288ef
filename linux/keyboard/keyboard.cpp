#include "linux/keyboard/keyboard.h"

#include "base/ascii.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kelv::linux_platform {
namespace {

using vorna::base::ascii_lower;

std::string utf8_of(char32_t c) {
    std::string out;
    vorna::base::append_utf8(out, c);
    return out;
}

// Names fixed by keysym, ahead of every other rule.
std::optional<std::string_view> fixed_key_name(std::uint32_t keysym) {
    switch (keysym) {
    case XKB_KEY_space: return "space";
    case XKB_KEY_BackSpace: return "backspace";
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return "tab";
    case XKB_KEY_Return: return "enter";
    case XKB_KEY_Escape: return "escape";
    case XKB_KEY_Home: return "home";
    case XKB_KEY_Left: return "left";
    case XKB_KEY_Up: return "up";
    case XKB_KEY_Right: return "right";
    case XKB_KEY_Down: return "down";
    case XKB_KEY_End: return "end";
    case XKB_KEY_Insert: return "insert";
    case XKB_KEY_Delete: return "delete";
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return "pageup";
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return "pagedown";
    case XKB_KEY_XF86Back: return "back";
    case XKB_KEY_XF86Forward: return "forward";
    case XKB_KEY_XF86Copy: return "copy";
    case XKB_KEY_XF86Cut: return "cut";
    case XKB_KEY_XF86New: return "new";
    case XKB_KEY_XF86Open: return "open";
    case XKB_KEY_XF86Paste: return "paste";
    case XKB_KEY_XF86Save: return "save";
    default: return std::nullopt;
    }
}

bool is_ascii_punctuation_keysym(std::uint32_t keysym) {
    return (keysym >= 0x21 && keysym <= 0x2f) || (keysym >= 0x3a && keysym <= 0x40) ||
           (keysym >= 0x5b && keysym <= 0x60) || (keysym >= 0x7b && keysym <= 0x7e);
}

std::string remove_all(std::string text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

} // namespace

std::expected<XkbContext, kelv::Error> create_xkb_context() {
    XkbContext context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    if (!context) {
        return std::unexpected(kelv::Error{"libxkbcommon failed to create an XKB context", {}});
    }
    return context;
}

std::optional<XkbComposeState> create_xkb_compose_state(xkb_context* context) {
    std::vector<std::string> locales;
    if (const char* ctype = std::getenv("LC_CTYPE")) {
        locales.emplace_back(ctype);
    }
    locales.emplace_back("C");
    for (const auto& locale : locales) {
        auto* table = xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (table == nullptr) {
            continue;
        }
        XkbComposeState state(xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
        xkb_compose_table_unref(table);
        if (state) {
            return state;
        }
    }
    return std::nullopt;
}

PendingComposeState PendingComposeState::start() {
    const auto make = []() -> std::optional<XkbComposeState> {
        auto context = create_xkb_context();
        if (!context) return std::nullopt;
        return create_xkb_compose_state(context->get());
    };
    PendingComposeState pending;
    try {
        pending.making_ = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
        pending.state_ = make(); // no thread to be had: made here
    }
    return pending;
}

xkb_compose_state* PendingComposeState::get() {
    if (making_.valid()) state_ = making_.get();
    return state_ ? state_->get() : nullptr;
}

xkb_compose_state* PendingComposeState::if_ready() {
    if (making_.valid() && making_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    return get();
}

std::optional<char> us_layout_char(std::uint32_t keycode, bool shift) {
    static constexpr std::string_view top = "qwertyuiop";
    static constexpr std::string_view middle = "asdfghjkl";
    static constexpr std::string_view bottom = "zxcvbnm";
    if (keycode >= 24 && keycode <= 33) {
        return top[keycode - 24];
    }
    if (keycode >= 38 && keycode <= 46) {
        return middle[keycode - 38];
    }
    if (keycode >= 52 && keycode <= 58) {
        return bottom[keycode - 52];
    }
    switch (keycode) {
    case 34: return shift ? '{' : '[';
    case 35: return shift ? '}' : ']';
    case 47: return shift ? ':' : ';';
    case 48: return shift ? '"' : '\'';
    case 49: return shift ? '~' : '`';
    case 51: return shift ? '|' : '\\';
    case 59: return shift ? '<' : ',';
    case 60: return shift ? '>' : '.';
    case 61: return shift ? '?' : '/';
    default: return std::nullopt;
    }
}

std::optional<std::string> dead_key_char(std::uint32_t keysym) {
    static constexpr std::array<char32_t, 31> from_fe50 = {
        0x0060, 0x00B4, 0x005E, 0x007E, 0x00AF, 0x02D8, 0x02D9, 0x00A8, 0x02DA, 0x02DD, 0x02C7,
        0x00B8, 0x02DB, 0x0345, 0x3099, 0x309A, 0x0323, 0x0321, 0x031B, 0x0336, 0x0313, 0x02BD,
        0x030F, 0x02F3, 0x0331, 0xA788, 0x0330, 0x032E, 0x0324, 0x032F, 0x0326,
    };
    if (keysym >= 0xfe50 && keysym <= 0xfe6e) {
        const char32_t mark = from_fe50[keysym - 0xfe50];
        // These three show a doubled combining mark.
        const bool doubled = keysym == 0xfe60 || keysym == 0xfe63 || keysym == 0xfe64;
        return doubled ? utf8_of(mark) + utf8_of(mark) : utf8_of(mark);
    }
    if (keysym == 0xfe8a) {
        return utf8_of(0x0259);
    }
    if (keysym == 0xfe8b) {
        return utf8_of(0x018F);
    }
    return std::nullopt;
}

bool is_modifier_keysym(std::uint32_t keysym) {
    return (keysym >= 0xfe01 && keysym <= 0xfe13) || keysym == 0xff7e || keysym == 0xff7f ||
           (keysym >= 0xffe1 && keysym <= 0xffee);
}

namespace {

// The key's name under the state, from its keysym; keys of non-Latin layouts
// are named by their key on the US layout.
std::string key_name(xkb_state* state, std::uint32_t keycode, bool shift) {
    const std::uint32_t keysym = xkb_state_key_get_one_sym(state, keycode);
    if (auto fixed = fixed_key_name(keysym)) {
        return std::string(*fixed);
    }
    if (is_ascii_punctuation_keysym(keysym)) {
        return std::string(1, static_cast<char>(keysym));
    }
    std::array<char, 64> name_buffer{};
    const int name_length = xkb_keysym_get_name(keysym, name_buffer.data(), name_buffer.size());
    const std::string name = name_length < 1 ? std::string() : ascii_lower(name_buffer.data());
    if (keysym >= 0xff80 && keysym <= 0xffbd) {
        return remove_all(name, "kp_");
    }
    std::array<char, 64> buffer{};
    xkb_state_key_get_utf8(state, keycode, buffer.data(), buffer.size());
    const std::string text(buffer.data());
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        const char c = text[0];
        const std::uint32_t code_point = xkb_state_key_get_utf32(state, keycode);
        if (c >= 0x21 && c <= 0x7e) {
            return ascii_lower(text);
        }
        if (code_point >= 0x20) {
            return name;
        }
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
            return name; // Control with a digit key
        }
        if (code_point >= 1 && code_point <= 26) {
            return std::string(1, static_cast<char>(code_point + 0x60));
        }
        return std::string(1, static_cast<char>(code_point | 0x40));
    }
    if (auto fallback = us_layout_char(keycode, shift)) {
        return std::string(1, *fallback);
    }
    return name;
}

// The state as it would be without Shift held or latched.
XkbState state_without_shift(xkb_state* state) {
    xkb_keymap* keymap = xkb_state_get_keymap(state);
    XkbState plain(xkb_state_new(keymap));
    if (!plain) {
        return plain;
    }
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shift = index == XKB_MOD_INVALID ? 0 : 1u << index;
    xkb_state_update_mask(plain.get(), xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED) & ~shift,
                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED) & ~shift,
                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED), 0, 0,
                          xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    return plain;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

kelv::Keystroke keystroke_from_xkb_state(xkb_state* state, kelv::Modifiers modifiers, std::uint32_t keycode) {
    const std::uint32_t code_point = xkb_state_key_get_utf32(state, keycode);
    std::array<char, 64> buffer{};
    const int written = xkb_state_key_get_utf8(state, keycode, buffer.data(), buffer.size());
    const std::size_t length = written < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), 64);
    std::string text(buffer.data(), std::min(length, std::strlen(buffer.data())));

    std::string key = key_name(state, keycode, modifiers.shift);
    // A key whose Shift picks another symbol ("!" on the 1 key, ">" on the
    // period key) is named by its unshifted symbol, Shift kept, as shortcut
    // combinations name keys: Control+Shift+period is "." with Shift. The
    // typed symbol stays the key's text.
    if (modifiers.shift && key.size() == 1 && !is_ascii_letter(key[0])) {
        if (XkbState plain = state_without_shift(state)) {
            key = key_name(plain.get(), keycode, false);
        }
    }

    std::optional<std::string> key_char;
    if (!text.empty() && code_point >= 0x20 && code_point != 0x7f) {
        key_char = std::move(text);
    }
    return kelv::Keystroke{std::move(key), std::move(key_char), modifiers};
}

std::string xkb_layout_name(xkb_state* state) {
    const auto layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    const char* name = xkb_keymap_layout_get_name(xkb_state_get_keymap(state), layout);
    return name == nullptr ? std::string() : std::string(name);
}

XkbModifiers xkb_modifiers(xkb_state* state) {
    auto active = [state](const char* name) {
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    return {{.control = active(XKB_MOD_NAME_CTRL), .alt = active(XKB_MOD_NAME_ALT), .shift = active(XKB_MOD_NAME_SHIFT),
             .platform = active(XKB_MOD_NAME_LOGO), .function = false},
            active(XKB_MOD_NAME_CAPS)};
}

namespace {

std::optional<std::string> compose_text(xkb_compose_state* compose) {
    std::array<char, 256> text{};
    xkb_compose_state_get_utf8(compose, text.data(), text.size());
    return text[0] == '\0' ? std::nullopt : std::optional<std::string>(text.data());
}

} // namespace

ComposeStep feed_compose(xkb_compose_state* compose, std::uint32_t keysym, kelv::Keystroke& keystroke,
                         std::optional<std::string>& pending) {
    ComposeStep step;
    xkb_compose_state_feed(compose, keysym);
    switch (xkb_compose_state_get_status(compose)) {
    case XKB_COMPOSE_COMPOSING: {
        keystroke.key_char.reset();
        auto shown = compose_text(compose);
        pending = shown ? shown : dead_key_char(keysym);
        step.marked = pending.value_or(std::string());
        break;
    }
    case XKB_COMPOSE_COMPOSED: {
        pending.reset();
        keystroke.key_char = compose_text(compose);
        if (const xkb_keysym_t composed = xkb_compose_state_get_one_sym(compose); composed != XKB_KEY_NoSymbol) {
            std::array<char, 64> name{};
            xkb_keysym_get_name(composed, name.data(), name.size());
            keystroke.key = name.data();
        }
        break;
    }
    case XKB_COMPOSE_CANCELLED:
        step.insert = std::exchange(pending, dead_key_char(keysym));
        step.marked = pending;
        xkb_compose_state_feed(compose, keysym);
        break;
    default: break;
    }
    return step;
}

} // namespace kelv::linux_platform
