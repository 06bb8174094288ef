#include "core/shortcuts/key_names.h"

#include <algorithm>
#include <array>

namespace vorna::core {
namespace {

// "f" then a decimal number within [1, highest]; a leading '+' and leading
// zeros are accepted, as the earlier applications wrote them.
bool is_function_key(std::string_view name, int highest) {
    if (name.size() < 2 || name[0] != 'f') return false;
    std::string_view digits = name.substr(1);
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > highest) return false;
    }
    return value >= 1;
}

constexpr std::array<std::string_view, 22> global_key_names{
    "up",        "tab",       "end",       "down",      "left",        "home",        "quote",  "comma",
    "slash",     "minus",     "equal",     "space",     "enter",       "right",       "period", "escape",
    "semicolon", "backslash", "backquote", "backspace", "bracketleft", "bracketright"};

constexpr std::array<std::string_view, 14> binding_key_names{"up",     "tab",    "end",      "left",         "down",
                                                             "home",   "plus",   "right",    "space",        "return",
                                                             "delete", "pageup", "pagedown", "forwarddelete"};

bool contains(auto const& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

bool is_shortcut_key_name(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    return is_function_key(name, 24) || contains(global_key_names, name);
}

bool is_named_shortcut_key(std::string_view name) {
    return is_function_key(name, 20) || contains(binding_key_names, name);
}

} // namespace vorna::core
