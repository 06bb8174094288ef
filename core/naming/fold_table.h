#pragma once
// The folds of the code points most names are written in beyond ASCII, made
// once by the full rules: these code points neither join their neighbours
// when a text is recomposed nor lower-case by their context, so each folds
// alone. Shared by the fold and the natural key, which walk a text once.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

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

// Each page of the table is made the first time one of its code points is
// asked for (a listing's names use a few of them), by whichever thread asks.
class FoldTable {
public:
    static const FoldTable& instance();
    // Latin, Greek, Cyrillic and the other two-byte letters (U+0080-U+07FF).
    const CodePointFold& two_byte(char32_t c) const { return at(c - 0x80); }
    // Hiragana and katakana (U+3040-U+30FF).
    const CodePointFold& kana(char32_t c) const { return at(two_byte_count + (c - 0x3040)); }
    static bool is_kana(char32_t c) { return c >= 0x3040 && c < 0x3100; }
    // Hangul syllables and CJK ideographs, which fold to themselves.
    static bool folds_to_itself(char32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF); }
    static bool is_hangul_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

private:
    static constexpr std::size_t two_byte_count = 0x800 - 0x80;
    static constexpr std::size_t count = two_byte_count + (0x3100 - 0x3040);
    static constexpr std::size_t page_size = 32;
    static constexpr std::size_t page_count = (count + page_size - 1) / page_size;

    FoldTable() = default;
    const CodePointFold& at(std::size_t index) const {
        const std::size_t page = index / page_size;
        if (!made_[page].load(std::memory_order_acquire)) [[unlikely]] make_page(page);
        return folds_[index];
    }
    void make_page(std::size_t page) const;

    mutable std::array<CodePointFold, count> folds_{};
    mutable std::array<std::atomic<bool>, page_count> made_{};
    mutable std::mutex making_;
};

}  // namespace vorna::core
