#include "core/naming/natural_order.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/naming/fold.h"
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

}  // namespace

void append_natural_key(std::string_view text, std::string& key) {
    if (!is_ascii(text)) {
        // One buffer per thread for the folded texts of a whole sort.
        thread_local std::string folded;
        fold_text_to(text, folded);
        append_folded_key(folded, key);
        return;
    }
    // ASCII folds by lowering A-Z: the key is made straight from the text.
    for (std::size_t at = 0; at < text.size();) {
        const char byte = text[at];
        if (is_digit(static_cast<unsigned char>(byte))) {
            std::size_t end = at + 1;
            while (end < text.size() && is_digit(static_cast<unsigned char>(text[end]))) ++end;
            append_digit_run(text.substr(at, end - at), key);
            at = end;
            continue;
        }
        key.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte);
        ++at;
    }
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
