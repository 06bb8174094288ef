// Hexadecimal digits of either case, as every text format that writes bytes
// or numbers with them (percent escapes, JSON and RTF escapes, header fields,
// hexadecimal names) is read.
#pragma once

#include <algorithm>
#include <string_view>

namespace vorna::base {

// The value of one digit: 0 to 15, or -1 for any other byte.
constexpr int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// A text of such digits alone; the empty text counts as one.
constexpr bool all_hex_digits(std::string_view text) { return std::ranges::all_of(text, is_hex_digit); }

} // namespace vorna::base
