// The key names a shortcut text may use. Two vocabularies exist: the one of
// the program's own global-shortcut texts and the one of the explorer's key
// bindings (which the earlier applications' shortcut texts also use).
#pragma once

#include <string_view>

namespace vorna::core {

// Keys of the global-shortcut texts: one ASCII letter or digit, "f1" to "f24",
// or a name of the list (up, tab, enter, escape, backspace, bracketleft, ...).
// Punctuation keys go by their names there ("bracketleft", not "[").
bool is_shortcut_key_name(std::string_view name);

// Named keys of the explorer's bindings: up, down, left, right, home, end,
// pageup, pagedown, tab, space, return, delete, forwarddelete, plus, and
// "f1" to "f20". Single letters and digits are not named keys.
bool is_named_shortcut_key(std::string_view name);

// Same test as is_named_shortcut_key under the name its callers use.
inline bool key_code_from_name(std::string_view name) {
    return is_named_shortcut_key(name);
}

} // namespace vorna::core
