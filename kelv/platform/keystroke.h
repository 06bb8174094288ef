#pragma once
// Keystrokes as the platform reports them and as key bindings spell them ("ctrl-shift-x").

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/platform/error.h"

namespace kelv {

struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;  // the Super key
    bool function = false;

    bool any() const { return control || alt || shift || platform || function; }
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Keystroke {
    std::string key;                      // lower-case key name: "a", "enter", "pageup", "."; Shift+1 is "1" with shift
    std::optional<std::string> key_char;  // the text the key types, when it types one
    Modifiers modifiers;

    // "ctrl-shift-x"; modifiers in the order ctrl, alt, shift, super, fn.
    std::string text() const;
    // Same key and modifiers; the typed text is not compared.
    bool matches(const Keystroke& other) const { return key == other.key && modifiers == other.modifiers; }
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Parses one keystroke text such as "ctrl-shift-x", "cmd-s", "alt-enter" or "-" (the minus key).
// Accepted modifier words: ctrl/control, alt/option, shift, super/cmd/win/platform, fn.
[[nodiscard]] std::expected<Keystroke, Error> parse_keystroke(std::string_view text);

// Parses a sequence of keystrokes separated by blanks ("ctrl-k ctrl-s").
[[nodiscard]] std::expected<std::vector<Keystroke>, Error> parse_keystrokes(std::string_view text);

}  // namespace kelv
