// Strict UTF-8 decoding for the JSON reader, writer and message formatter:
// overlong forms, surrogates and values above U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorna::core::json {

// Decodes the character that starts at text[at]; returns its length in bytes,
// or 0 when the bytes there are not a valid sequence.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 bytes of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code);

} // namespace vorna::core::json
