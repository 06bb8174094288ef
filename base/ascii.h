// ASCII case for the texts that are ASCII by their format (extensions, key
// names, schemes, hosts, keys of a registry): A-Z lowered, every other byte
// or code point unchanged, whatever the process's locale.
#pragma once

#include <string>
#include <string_view>

namespace vorna::base {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Without the spaces, tabs and line ends (a CR left by a CR LF line among
// them) at either end.
constexpr std::string_view trim_ascii_white_space(std::string_view text) {
    constexpr std::string_view white = " \t\n\v\f\r";
    const std::size_t start = text.find_first_not_of(white);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(white) - start + 1);
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

} // namespace vorna::base
