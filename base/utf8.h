// UTF-8 as every layer handles it: strict validation and decoding (overlong
// forms, surrogates and values above U+10FFFF are invalid), encoding, the
// lossy repair of bytes from outside, steps by character and by grapheme
// cluster, and cutting a text at a byte limit without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorna::base {

// Decodes the character that starts at text[at]; returns its length in bytes,
// or 0 when the bytes there are not a valid sequence.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 bytes of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code);

// UTF-16 code units (a name an archive stores that way) as UTF-8 that keeps
// every unit: a surrogate pair is its character, and an unpaired surrogate
// keeps its value in the three bytes UTF-8 would give it were it a
// character. Those bytes are not UTF-8, so such a name is drawn repaired, but
// two names that differ only there stay two, and the name goes to disk as
// the same bytes every time.
std::string utf8_of_utf16(std::u16string_view units);

// `bytes` as UTF-8 text: every maximal invalid subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

inline bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The start of the character before `at` (0 at the start), and the end of the
// character at `at` (the size at the end), stepping over continuation bytes.
std::size_t previous_char_boundary(std::string_view text, std::size_t at);
std::size_t next_char_boundary(std::string_view text, std::size_t at);

// How a character that would act on a drawn line instead of showing is
// drawn: each control character (U+0000 to U+001F, U+007F to U+009F), each
// mark, embedding, override and isolate of bidirectional text (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and the line and
// paragraph separators (U+2028, U+2029) as its escape: \t, \n and \r, every
// other one as \u{hex} in lower-case hexadecimal. Empty for every other
// character.
std::string visible_escape(char32_t code);

// The piece of text that starts at `at` as it is drawn with visible escapes:
// one character, its escape, or U+FFFD for one byte that is not UTF-8; and
// the number of bytes of the text it stands for.
struct DrawnPiece {
    std::string drawn;
    std::size_t length = 0;
};
DrawnPiece visible_piece(std::string_view text, std::size_t at);

// Number of characters (lead bytes) in the text: the one character count.
std::size_t char_count(std::string_view text);

// The first and the last `count` characters of the text (the whole text when
// it has fewer), never cutting one.
std::string_view first_characters(std::string_view text, std::size_t count);
std::string_view last_characters(std::string_view text, std::size_t count);

// The longest prefix of at most `limit` bytes that does not end inside a character.
std::string_view cut_at_byte_limit(std::string_view text, std::size_t limit);

// Grapheme-cluster steps (combining marks, decomposed Hangul, emoji sequences
// stay whole): the boundary before and after the byte offset `at`.
std::size_t previous_grapheme_boundary(std::string_view text, std::size_t at);
std::size_t next_grapheme_boundary(std::string_view text, std::size_t at);

} // namespace vorna::base
