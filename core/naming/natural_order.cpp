#include "core/naming/natural_order.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/naming/fold_table.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

std::atomic<bool> hangul_first_flag{false};

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// The place of one character in the order. Without the Hangul-first rule it is
// the code point. With it, Hangul letters move as one block to just below 'a',
// the first letter of the folded (lower-case) text compared here: they then
// precede every other letter, while digits, space and all the punctuation
// below 'a' ("_", "[" and "`" too) still precede them. Ranking every character
// through one key keeps the comparison a strict weak order; comparing pairs
// case by case ('a' < '①' < '가' < 'a') does not.
std::uint64_t char_rank(char32_t c, bool hangul_first_on) {
    if (hangul_first_on && is_hangul(c) && is_letter(c)) {
        return (std::uint64_t{'a' - 1} << 32) + 1 + c;
    }
    return std::uint64_t{c} << 32;
}

// An ASCII text seen through its fold (A-Z lowered), without copying it.
struct AsciiFolded {
    std::string_view text;
    std::size_t size() const { return text.size(); }
    char32_t operator[](std::size_t i) const {
        return base::ascii_lower(char32_t(static_cast<unsigned char>(text[i])));
    }
};

std::strong_ordering bytes_order(std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // char_traits<char> compares as unsigned char
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

template <class Seq>
std::size_t digit_run_end(const Seq& s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

template <class Seq>
std::strong_ordering compare_sequences(const Seq& a, const Seq& b, std::string_view unfolded_a,
                                       std::string_view unfolded_b) {
    const bool hangul = hangul_first_flag.load(std::memory_order_relaxed);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = a[i];
        const char32_t y = b[j];
        if (is_digit(x) && is_digit(y)) {
            const std::size_t end_a = digit_run_end(a, i);
            const std::size_t end_b = digit_run_end(b, j);
            std::size_t start_a = i;
            std::size_t start_b = j;
            while (start_a < end_a && a[start_a] == '0') ++start_a;
            while (start_b < end_b && b[start_b] == '0') ++start_b;
            const std::size_t digits_a = end_a - start_a;
            const std::size_t digits_b = end_b - start_b;
            if (digits_a != digits_b) return digits_a <=> digits_b;
            for (std::size_t k = 0; k < digits_a; ++k) {
                if (a[start_a + k] != b[start_b + k]) return a[start_a + k] <=> b[start_b + k];
            }
            i = end_a;
            j = end_b;
            continue;
        }
        if (x != y) return char_rank(x, hangul) <=> char_rank(y, hangul);
        ++i;
        ++j;
    }
    const std::size_t left_a = a.size() - i;
    const std::size_t left_b = b.size() - j;
    if (left_a != left_b) return left_a <=> left_b;
    return bytes_order(unfolded_a, unfolded_b);
}

// The key of a run of digits begins with this byte, the key of a character
// with the character's own UTF-8 bytes. The first byte of every other key
// lies below '0' or above '9' just as its character does, so a run compares
// with any character as its first digit would; runs compare by their number
// of significant digits, then by those digits.
constexpr char digit_run_mark = '0';
// The key of a Hangul letter when Hangul comes first: this pair, above every
// key that begins with '`' and below 'a', then the letter's UTF-8 bytes.
constexpr char hangul_mark_first = '`';
constexpr char hangul_mark_second = '\xFF';

void append_digit_run(std::string_view digits, std::string& key) {
    std::size_t start = 0;
    while (start < digits.size() && digits[start] == '0') ++start;
    const std::size_t significant = digits.size() - start;
    key.push_back(digit_run_mark);
    if (significant < 0xFF) {
        key.push_back(static_cast<char>(significant));
    } else {
        key.push_back('\xFF');
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(significant, 0xFFFFFFFF));
        for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>((count >> shift) & 0xFF));
    }
    key.append(digits.substr(start));
}

// The key of a folded text (valid UTF-8 but for bytes read as U+FFFD).
void append_folded_key(std::string_view folded, std::string& key) {
    const bool hangul = hangul_first_flag.load(std::memory_order_relaxed);
    for (std::size_t at = 0; at < folded.size();) {
        const char byte = folded[at];
        if (is_digit(static_cast<unsigned char>(byte))) {
            std::size_t end = at + 1;
            while (end < folded.size() && is_digit(static_cast<unsigned char>(folded[end]))) ++end;
            append_digit_run(folded.substr(at, end - at), key);
            at = end;
            continue;
        }
        if (static_cast<unsigned char>(byte) < 0x80) {
            key.push_back(byte);
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(folded, at, code);
        if (length == 0) {
            base::append_utf8(key, 0xFFFD);
            ++at;
            continue;
        }
        if (hangul && is_hangul(code) && is_letter(code)) {
            key.push_back(hangul_mark_first);
            key.push_back(hangul_mark_second);
        }
        key.append(folded.substr(at, length));
        at += length;
    }
}

// Writes the key of a run of digits at `to` and returns its end; `readable`
// bytes from `digits` on may be read (at least `length`).
char* write_digit_run(const char* digits, std::size_t length, std::size_t readable, char* to) {
    std::size_t start = 0;
    while (start < length && digits[start] == '0') ++start;
    const std::size_t significant = length - start;
    *to++ = digit_run_mark;
    if (significant < 0xFF) {
        *to++ = static_cast<char>(significant);
    } else {
        *to++ = '\xFF';
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(significant, 0xFFFFFFFF));
        for (int shift = 24; shift >= 0; shift -= 8) *to++ = static_cast<char>((count >> shift) & 0xFF);
    }
    // Most runs are short: eight bytes copied at once where they can be read,
    // else byte by byte.
    if (significant <= 8) {
        if (start + 8 <= readable) {
            std::memcpy(to, digits + start, 8);
            return to + significant;
        }
        for (std::size_t k = start; k < length; ++k) *to++ = digits[k];
        return to;
    }
    return std::copy_n(digits + start, significant, to);
}

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// A word read from memory keeps its first `count` bytes (1 to 8), the others cleared.
std::uint64_t first_bytes(std::uint64_t word, std::size_t count) {
    if (count >= 8) return word;
    if constexpr (std::endian::native == std::endian::little) return word & ((std::uint64_t{1} << (8 * count)) - 1);
    return word & (~std::uint64_t{0} << (8 * (8 - count)));
}

// A word read from memory without its first `count` bytes (0 to 7): the
// rest moved to its start, zeros after them.
std::uint64_t without_first_bytes(std::uint64_t word, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) return word >> (8 * count);
    return word << (8 * count);
}

// The place of the first byte whose high bit is set in a mask of high bits.
std::size_t first_marked_byte(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

// Folds the text and keys the folded code points in the same walk, the fold
// of each code point beyond ASCII taken from the table; false (the key's
// bytes from its old size on undefined) when a code point is not in it.
bool append_key_in_one_walk(std::string_view text, std::string& key) {
    const bool hangul = hangul_first_flag.load(std::memory_order_relaxed);
    const FoldTable& table = FoldTable::instance();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const std::size_t start = key.size();
    bool keyed = true;
    // No code point's key is longer than three times its bytes (a lone digit
    // gains a mark and a count, a folded letter of two bytes grows to at
    // most six, a Hangul syllable of three to five with its mark); the slack
    // lets a table fold and a word of ASCII be copied eight bytes at once.
    key.resize_and_overwrite(start + 3 * n + 16, [&](char* buffer, std::size_t) -> std::size_t {
        char* to = buffer + start;
        const auto refuse = [&keyed, start] {
            keyed = false;
            return start;
        };
        // The last key written was a run of digits: a code point that folds
        // to nothing (a mark) leaves the run open to the digits after it.
        bool after_run = false;
        std::size_t i = 0;
        while (i < n) {
            const unsigned char lead = p[i];
            if (lead < 0x80) {
                if (n >= 8) {
                    // Up to eight bytes at once, read from a word that ends
                    // at the text's end when fewer are left: those up to the
                    // first that is not ASCII, A-Z given the lower-case bit
                    // (no sum carries past a byte below 0x80); the bytes up
                    // to the first digit are the key's.
                    std::uint64_t word;
                    std::size_t count = n - i;
                    if (count >= 8) {
                        std::memcpy(&word, p + i, sizeof word);
                        count = 8;
                    } else {
                        std::memcpy(&word, p + n - 8, sizeof word);
                        word = without_first_bytes(word, 8 - count);
                    }
                    const std::uint64_t beyond_ascii = word & high_bits & first_bytes(~std::uint64_t{0}, count);
                    if (beyond_ascii != 0) count = first_marked_byte(beyond_ascii);
                    word = first_bytes(word, count);
                    const std::uint64_t lowered =
                        word | (((word + 0x3F * ones) & ~(word + 0x25 * ones) & high_bits) >> 2);
                    const std::uint64_t digits = (word + 0x50 * ones) & ~(word + 0x46 * ones) & high_bits;
                    std::memcpy(to, &lowered, sizeof lowered);
                    const std::size_t plain = digits == 0 ? count : first_marked_byte(digits);
                    to += plain;
                    i += plain;
                    if (plain != 0) after_run = false;
                    if (plain == count) continue;
                }
                if (is_digit(p[i])) {
                    if (after_run) return refuse();
                    after_run = true;
                    std::size_t end = i + 1;
                    while (end < n && is_digit(p[end])) ++end;
                    to = write_digit_run(text.data() + i, end - i, n - i, to);
                    i = end;
                    continue;
                }
                const unsigned char byte = p[i];
                *to++ = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
                after_run = false;
                ++i;
                continue;
            }
            const CodePointFold* fold = nullptr;
            if ((lead & 0xE0) == 0xC0) {
                if (i + 1 >= n || !base::is_continuation_byte(text[i + 1])) return refuse();
                const char32_t c = (char32_t(lead & 0x1F) << 6) | char32_t(p[i + 1] & 0x3F);
                if (c < 0x80) return refuse();
                fold = &table.two_byte(c);
                i += 2;
            } else if ((lead & 0xF0) == 0xE0) {
                if (i + 2 >= n || !base::is_continuation_byte(text[i + 1]) || !base::is_continuation_byte(text[i + 2])) {
                    return refuse();
                }
                const char32_t c =
                    (char32_t(lead & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | char32_t(p[i + 2] & 0x3F);
                if (FoldTable::folds_to_itself(c)) {
                    if (hangul && FoldTable::is_hangul_syllable(c)) {
                        *to++ = hangul_mark_first;
                        *to++ = hangul_mark_second;
                    }
                    to[0] = text[i];
                    to[1] = text[i + 1];
                    to[2] = text[i + 2];
                    to += 3;
                    after_run = false;
                    i += 3;
                    continue;
                }
                if (!FoldTable::is_kana(c)) return refuse();
                fold = &table.kana(c);
                i += 3;
            } else {
                return refuse();
            }
            if (!fold->usable || !fold->key_is_bytes) return refuse();
            std::memcpy(to, fold->bytes, sizeof fold->bytes);
            to += fold->length;
            if (fold->length != 0) after_run = false;
        }
        return static_cast<std::size_t>(to - buffer);
    });
    return keyed;
}

}  // namespace

void append_natural_key(std::string_view text, std::string& key) {
    const std::size_t start = key.size();
    if (append_key_in_one_walk(text, key)) return;
    // A code point the table does not fold on its own: the full fold, then
    // the key of the folded text.
    key.resize(start);
    append_folded_key(fold_text_by_rules(text), key);
}

void set_hangul_first(bool on) {
    hangul_first_flag.store(on, std::memory_order_relaxed);
}

bool hangul_first() {
    return hangul_first_flag.load(std::memory_order_relaxed);
}

std::strong_ordering natural_compare_folded(std::span<const char32_t> a, std::span<const char32_t> b,
                                            std::string_view unfolded_a, std::string_view unfolded_b) {
    return compare_sequences(a, b, unfolded_a, unfolded_b);
}

std::strong_ordering natural_compare(std::string_view a, std::string_view b) {
    // ASCII names, the common case, fold by lowering A-Z; compare them in place.
    if (is_ascii(a) && is_ascii(b)) return compare_sequences(AsciiFolded{a}, AsciiFolded{b}, a, b);
    const std::vector<char32_t> folded_a = to_code_points(fold_text(a));
    const std::vector<char32_t> folded_b = to_code_points(fold_text(b));
    return natural_compare_folded(folded_a, folded_b, a, b);
}

}  // namespace vorna::core
