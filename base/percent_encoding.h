// Percent-encoding of texts for use inside URIs, both ways. ASCII letters and
// digits are always kept; every other byte (each byte of a multi-byte
// character too) becomes "%" and two upper-case hexadecimal digits unless it
// is one of the extra bytes a caller keeps. Reading takes "%" and exactly two
// hexadecimal digits of either case and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::base {

std::string percent_encode(std::string_view text, std::string_view kept_bytes);

// One URI component (a path segment, a query value): keeps "-", ".", "_" and
// "~" besides letters and digits, so "/" and "%" come out encoded.
std::string percent_encode_component(std::string_view text);

// The bytes the escapes stand for, whatever they are (a file name is bytes);
// none for a "%" that is not followed by two hexadecimal digits. A "+" stays
// a "+".
std::optional<std::string> percent_decode_bytes(std::string_view text);

// The same for a text that must read as UTF-8 (a path segment of an address,
// a value shown): none also when the decoded bytes are not UTF-8.
std::optional<std::string> percent_decode(std::string_view segment);

} // namespace vorna::base
