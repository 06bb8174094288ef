#include "core/shortcuts/key_combination.h"

#include <array>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "core/shortcuts/key_names.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

using base::ascii_lower;

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_plus(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

std::string join_words(const KeyCombination& c, std::array<std::string_view, 4> words) {
    std::string out;
    auto add = [&out](std::string_view word) {
        if (!out.empty()) out += '+';
        out += word;
    };
    if (c.ctrl) add(words[0]);
    if (c.alt) add(words[1]);
    if (c.shift) add(words[2]);
    if (c.cmd) add(words[3]);
    if (!c.key.empty()) add(c.key);
    return out;
}

// The lenient parser takes every key either vocabulary knows, so that a
// combination of a named key read from a binding text (pageup, return) can be
// written as settings text and read back unchanged. Single punctuation keys
// ("[") have no settings spelling: a recorded shortcut is checked by reading
// its text back before it is kept.
bool lenient_key_accepted(std::string_view key) {
    return is_shortcut_key_name(key) || is_named_shortcut_key(key);
}

} // namespace

std::string KeyCombination::to_text() const {
    return join_words(*this, {"control", "alt", "shift", "super"});
}

std::string format_key_combination(const KeyCombination& combination) {
    return join_words(combination, {"ctrl", "alt", "shift", "cmd"});
}

std::optional<KeyCombination> parse_key_combination(std::string_view text) {
    KeyCombination result;
    bool have_key = false;
    for (std::string_view raw : split_plus(text)) {
        std::string part = ascii_lower(trim(raw));
        if (part.empty()) return std::nullopt;
        if (part == "ctrl" || part == "control") {
            result.ctrl = true;
        } else if (part == "alt" || part == "opt" || part == "option") {
            result.alt = true;
        } else if (part == "shift") {
            result.shift = true;
        } else if (part == "cmd" || part == "command" || part == "meta" || part == "super" || part == "win") {
            result.cmd = true;
        } else {
            if (have_key || !lenient_key_accepted(part)) return std::nullopt;
            result.key = std::move(part);
            have_key = true;
        }
    }
    if (result.cmd && !result.ctrl && !result.alt && !result.shift) return result;
    if (result.ctrl || result.cmd || result.alt) return have_key ? std::optional(result) : std::nullopt;
    if (result.shift && have_key) return result;
    return std::nullopt;
}

std::optional<KeyCombination> split_shortcut_text(std::string_view text) {
    std::string lowered = ascii_lower(text);
    std::vector<std::string_view> parts = split_plus(lowered);
    KeyCombination result;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        bool* flag = parts[i] == "cmd"     ? &result.cmd
                     : parts[i] == "alt"   ? &result.alt
                     : parts[i] == "ctrl"  ? &result.ctrl
                     : parts[i] == "shift" ? &result.shift
                                           : nullptr;
        if (flag == nullptr || *flag) return std::nullopt;
        *flag = true;
    }
    std::string_view key = parts.back();
    bool command_held = result.cmd || result.ctrl || result.alt;
    bool printable_ascii = key.size() == 1 && key[0] >= 33 && key[0] <= 126;
    if (printable_ascii || key == "plus") {
        if (!command_held) return std::nullopt;
    } else if (!is_named_shortcut_key(key)) {
        return std::nullopt;
    }
    result.key = std::string(key);
    return result;
}

std::string shortcut_label(const KeyCombination& combination, UiLanguage language) {
    // Arrows and "+" read alike everywhere; the other keys as the language's
    // keyboards name them ("Strg+Entf", "Ctrl+Maj+T").
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> drawn{{
        {"up", "\u2191"},
        {"down", "\u2193"},
        {"left", "\u2190"},
        {"right", "\u2192"},
        {"plus", "+"},
    }};
    static constexpr std::array<std::pair<std::string_view, TextId>, 9> named{{
        {"tab", text::key_tab},
        {"end", text::key_end},
        {"home", text::key_home},
        {"return", text::key_enter},
        {"delete", text::key_backspace},
        {"forwarddelete", text::key_delete},
        {"pageup", text::key_page_up},
        {"pagedown", text::key_page_down},
        {"space", text::key_space},
    }};
    std::string out;
    auto add = [&out](std::string_view word) {
        if (!out.empty()) out += '+';
        out += word;
    };
    if (combination.ctrl || combination.cmd) add(ui_text(language, text::key_ctrl));
    if (combination.alt) add(ui_text(language, text::key_alt));
    if (combination.shift) add(ui_text(language, text::key_shift));
    if (combination.key.empty()) return out;
    for (const auto& [key, label] : drawn) {
        if (key == combination.key) {
            add(label);
            return out;
        }
    }
    for (const auto& [key, label] : named) {
        if (key == combination.key) {
            add(ui_text(language, label));
            return out;
        }
    }
    add(ascii_upper(combination.key));
    return out;
}

std::optional<KeyCombination> KeyCombination::from_keystroke(std::string_view key, bool control, bool alt,
                                                             bool shift) {
    static constexpr std::array<std::string_view, 6> no_combination = {"escape", "alt",      "shift",
                                                                       "control", "platform", "function"};
    for (std::string_view name : no_combination)
        if (key == name) return std::nullopt;
    std::string stored(key);
    if (key == "delete") {
        stored = "forwarddelete";
    } else if (key == "backspace") {
        stored = "delete";
    } else if (key == "enter") {
        stored = "return";
    }
    return KeyCombination{.key = std::move(stored), .ctrl = false, .alt = alt, .shift = shift, .cmd = control};
}

} // namespace vorna::core
