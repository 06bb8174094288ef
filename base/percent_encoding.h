// Percent-encoding of texts for use inside URIs, both ways. ASCII letters and
// digits are always kept; every other byte (each byte of a multi-byte
// character too) becomes "%" and two upper-case hexadecimal digits unless it
// is one of the extra bytes a caller keeps. Reading takes "%" and exactly two
// hexadecimal digits of either case as an escape, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::base {

std::string percent_encode(std::string_view text, std::string_view kept_bytes);

// One URI component (a path segment, a query value): keeps "-", ".", "_" and
// "~" besides letters and digits, so "/" and "%" come out encoded.
std::string percent_encode_component(std::string_view text);

// What a "%" that two hexadecimal digits do not follow stands for: a text
// that does not decode, or the "%" itself, as readers of web URLs take it.
enum class BrokenEscapes : std::uint8_t { refuse, keep };

// The bytes the escapes stand for, whatever they are (a file name is bytes).
// A "+" stays a "+". None only for a broken escape that is refused.
std::optional<std::string> percent_decode_bytes(std::string_view text, BrokenEscapes broken = BrokenEscapes::refuse);

// The same for a text that must read as UTF-8 (a path segment of an address,
// a value shown): none also when the decoded bytes are not UTF-8.
std::optional<std::string> percent_decode(std::string_view segment);

} // namespace vorna::base
