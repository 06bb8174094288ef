#include "kelv/platform/keystroke.h"

#include "base/ascii.h"

#include <cctype>

namespace kelv {

namespace {

bool apply_modifier(std::string_view word, Modifiers& m) {
    if (word == "ctrl" || word == "control") m.control = true;
    else if (word == "alt" || word == "option") m.alt = true;
    else if (word == "shift") m.shift = true;
    else if (word == "super" || word == "cmd" || word == "win" || word == "platform") m.platform = true;
    else if (word == "fn") m.function = true;
    else return false;
    return true;
}

std::string lower(std::string_view s) { return vorna::base::ascii_lower(s); }

}  // namespace

std::string Keystroke::text() const {
    std::string out;
    if (modifiers.control) out += "ctrl-";
    if (modifiers.alt) out += "alt-";
    if (modifiers.shift) out += "shift-";
    if (modifiers.platform) out += "super-";
    if (modifiers.function) out += "fn-";
    return out + key;
}

std::expected<Keystroke, Error> parse_keystroke(std::string_view text) {
    if (text.empty()) return std::unexpected(Error{"empty keystroke"});
    Keystroke k;
    std::string_view rest = text;
    // Every part before the last dash is a modifier; a trailing "-" after a dash is the minus key.
    while (true) {
        auto dash = rest.find('-');
        if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) break;
        std::string word = lower(rest.substr(0, dash));
        if (!apply_modifier(word, k.modifiers))
            return std::unexpected(Error{"unknown modifier \"" + word + "\" in keystroke \"" + std::string(text) + "\""});
        rest.remove_prefix(dash + 1);
    }
    if (rest.size() > 1 && rest.back() == '-' && rest[rest.size() - 2] != '-') {
        // "ctrl-" has no key.
        return std::unexpected(Error{"keystroke \"" + std::string(text) + "\" has no key"});
    }
    if (rest.size() == 2 && rest == "--") rest = "-";
    k.key = lower(rest);
    return k;
}

std::expected<std::vector<Keystroke>, Error> parse_keystrokes(std::string_view text) {
    std::vector<Keystroke> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) {
            auto k = parse_keystroke(text.substr(i, j - i));
            if (!k) return std::unexpected(k.error());
            out.push_back(std::move(*k));
        }
        i = j;
    }
    if (out.empty()) return std::unexpected(Error{"empty keystroke"});
    return out;
}

}  // namespace kelv
