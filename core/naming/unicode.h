#pragma once
// Thin helpers over ICU for the few Unicode facts the naming code needs.
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"

namespace vorna::core {

// True when every byte is below 0x80 (checked eight bytes at a time).
bool is_ascii(std::string_view text);

// A copy with A-Z lowered and every other byte unchanged (base/ascii.h).
using base::ascii_lower;

// Full Unicode lower-case mapping (root locale, so a capital sigma at the
// end of a word becomes the final small sigma).
std::string lower_case(std::string_view text);

// Unicode normalisation forms C and D, and full case folding (root locale,
// the default mappings). Invalid UTF-8 sequences become U+FFFD.
std::string nfc_text(std::string_view text);
std::string nfd_text(std::string_view text);
std::string case_folded(std::string_view text);

// The code points of a UTF-8 text; an invalid sequence reads as U+FFFD.
std::vector<char32_t> to_code_points(std::string_view text);

bool is_white_space_beyond_ascii(char32_t c);

// The Unicode White_Space property. Inline for ASCII, which most text is and
// where the answer needs no table.
inline bool is_white_space(char32_t c) {
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return is_white_space_beyond_ascii(c);
}

// An ASCII letter, or a code point from U+00AA upward with the Alphabetic property.
bool is_letter(char32_t c);

// A Hangul syllable (U+AC00 to U+D7A3), a jamo (U+1100 to U+11FF) or a
// compatibility jamo (U+3130 to U+318F).
bool is_hangul(char32_t c);

}  // namespace vorna::core
