// A keyboard shortcut as a value, its two text forms and its menu label.
//
// The flags are ctrl, alt, shift and cmd. On Linux the Control key counts as
// cmd for the explorer's bindings; cmd is also what the global-shortcut text
// calls "super". Two text spellings exist and both parsers below read the
// spellings they name:
//   settings text  "control+alt+shift+super+key"  (to_text, parse_key_combination)
//   binding text   "ctrl+alt+shift+cmd+key"       (format_key_combination, split_shortcut_text)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include "core/text/ui_language.h"

namespace vorna::core {

struct KeyCombination {
    std::string key; // lower case; may be empty for a modifier-only combination
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool cmd = false;

    // The settings text: "control", "alt", "shift", "super" for the set flags,
    // then the key when not empty, joined by "+".
    std::string to_text() const;

    // A key press as the explorer compares it with its bindings: Control sets
    // cmd (never ctrl), Alt sets alt, Shift sets shift; Super and Function are
    // not represented. "delete" is stored as "forwarddelete", "backspace" as
    // "delete" and "enter" as "return". Escape and the modifier keys
    // themselves ("alt", "shift", "control", "platform", "function") give none.
    static std::optional<KeyCombination> from_keystroke(std::string_view key, bool control, bool alt, bool shift);

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// Same as KeyCombination::to_text.
inline std::string shortcut_modifier_names(const KeyCombination& combination) {
    return combination.to_text();
}

// Lenient parser of shortcut texts. Parts are split at "+", trimmed and
// lower-cased. Modifier words: ctrl/control, alt/opt/option, shift,
// cmd/command/meta/super/win. One key at most, which must be a single
// character or a known key name. A combination needs a key unless it holds
// cmd alone; shift alone is not enough for a key.
std::optional<KeyCombination> parse_key_combination(std::string_view text);

// Strict parser of binding texts: modifiers only as "cmd", "alt", "ctrl",
// "shift" (each once), the last part the key. A single printable ASCII key,
// and the key "plus", need ctrl, alt or cmd; any other key must be a named
// key (is_named_shortcut_key).
std::optional<KeyCombination> split_shortcut_text(std::string_view text);

// The binding text: "ctrl", "alt", "shift", "cmd" for the set flags, then the key.
std::string format_key_combination(const KeyCombination& combination);

// The label shown beside menu commands, for example "Ctrl+Shift+N" or "Alt+←"
// (German "Strg+Umschalt+N").
std::string shortcut_label(const KeyCombination& combination, UiLanguage language = UiLanguage::English);

} // namespace vorna::core
