#pragma once
// The folds of the code points most names are written in beyond ASCII, made
// once by the full rules: these code points neither join their neighbours
// when a text is recomposed nor lower-case by their context, so each folds
// alone. Shared by the fold and the natural key, which walk a text once.
#include <array>
#include <cstdint>

namespace vorna::core {

// The fold of one code point on its own, when that is its fold in any text.
struct CodePointFold {
    char bytes[8] = {}; // room for a copy of eight bytes at once; `length` of them count
    std::uint8_t length = 0;
    bool usable = false;
    // The bytes are the code point's natural key as they are: no ASCII digit
    // among them (which would join a run of digits) and no Hangul letter
    // (which is marked when Hangul comes first).
    bool key_is_bytes = false;
};

class FoldTable {
public:
    static const FoldTable& instance();
    // Latin, Greek, Cyrillic and the other two-byte letters (U+0080-U+07FF).
    const CodePointFold& two_byte(char32_t c) const { return two_byte_[c - 0x80]; }
    // Hiragana and katakana (U+3040-U+30FF).
    const CodePointFold& kana(char32_t c) const { return kana_[c - 0x3040]; }
    static bool is_kana(char32_t c) { return c >= 0x3040 && c < 0x3100; }
    // Hangul syllables and CJK ideographs, which fold to themselves.
    static bool folds_to_itself(char32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF); }
    static bool is_hangul_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

private:
    FoldTable();

    std::array<CodePointFold, 0x800 - 0x80> two_byte_;
    std::array<CodePointFold, 0x3100 - 0x3040> kana_;
};

}  // namespace vorna::core
