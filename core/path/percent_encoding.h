// Percent-encoding of texts for use inside URIs. ASCII letters and digits are
// always kept; every other byte (each byte of a multi-byte character too)
// becomes "%" and two upper-case hexadecimal digits unless it is one of the
// extra bytes a caller keeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

std::string percent_encode(std::string_view text, std::string_view kept_bytes);

// One URI component (a path segment, a query value): keeps "-", ".", "_" and
// "~" besides letters and digits, so "/" and "%" come out encoded.
std::string percent_encode_component(std::string_view text);

// One path segment with its "%XX" escapes decoded; none for a broken escape
// or a result that is not UTF-8. A "+" stays a "+".
std::optional<std::string> percent_decode(std::string_view segment);

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char c);

} // namespace vorna::core
