#include "base/utf8.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vorna::base {

std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool is_valid_utf8(std::string_view text) {
    // The well-formed sequences by their lead byte, each checked in place:
    // names are checked by the hundred thousand in a walk, so ASCII goes
    // eight bytes at a time and nothing is decoded.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const auto in = [&](std::size_t k, unsigned char low, unsigned char high) {
        return k < n && p[k] >= low && p[k] <= high;
    };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            if (i + 8 > n) {
                ++i;
                continue;
            }
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            const std::uint64_t high = word & 0x8080808080808080ULL;
            // The whole word, or straight to its first byte that is not ASCII.
            int ascii_bits = 64;
            if (high != 0)
                ascii_bits = std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
            i += static_cast<std::size_t>(ascii_bits) / 8;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (!in(i + 1, 0x80, 0xBF)) return false;
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong form below U+0800 and no surrogate.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (!in(i + 1, low, high) || !in(i + 2, 0x80, 0xBF)) return false;
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong form below U+10000 and nothing above U+10FFFF.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!in(i + 1, low, high) || !in(i + 2, 0x80, 0xBF) || !in(i + 3, 0x80, 0xBF)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string utf8_of_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit); // an unpaired surrogate too, as its three bytes
        }
    }
    return out;
}

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence that starts at `pos`, or the length of the
// invalid prefix (at least 1) to replace, returned negated. Each maximal
// invalid prefix becomes one replacement character.
long sequence_length(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) return 1;
    long length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (long k = 1; k < length; ++k) {
        const std::size_t index = pos + static_cast<std::size_t>(k);
        if (index >= bytes.size() || at(index) < low || at(index) > high) return -k;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace

std::string utf8_lossy(std::string_view bytes) {
    // Most texts need no repair: checking is quicker than copying piece by piece.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const long length = sequence_length(bytes, pos);
        if (length > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(length)));
            pos += static_cast<std::size_t>(length);
        } else {
            out.append(replacement);
            pos += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

std::size_t previous_char_boundary(std::string_view text, std::size_t at) {
    if (at > text.size()) at = text.size();
    if (at == 0) return 0;
    --at;
    while (at > 0 && is_continuation_byte(text[at])) --at;
    return at;
}

std::size_t next_char_boundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && is_continuation_byte(text[at])) ++at;
    return at;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text)
        if (!is_continuation_byte(byte)) ++count;
    return count;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    // Stray continuation bytes at the start count as no character, as in char_count.
    std::size_t at = 0;
    while (at < text.size() && is_continuation_byte(text[at])) ++at;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) at = next_char_boundary(text, at);
    return text.substr(0, at);
}

std::string_view last_characters(std::string_view text, std::size_t count) {
    std::size_t at = text.size();
    for (std::size_t n = 0; n < count && at > 0; ++n) at = previous_char_boundary(text, at);
    return text.substr(at);
}

std::string_view cut_at_byte_limit(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && is_continuation_byte(text[cut])) --cut;
    return text.substr(0, cut);
}

namespace {

struct BreakIteratorCloser {
    void operator()(icu::BreakIterator* iterator) const { delete iterator; }
};

// Runs `step` over a character break iterator set on the text; falls back to
// character steps when ICU cannot give one.
template <class Step, class Fallback>
std::size_t with_grapheme_iterator(std::string_view text, Step step, Fallback fallback) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return fallback();
    std::unique_ptr<icu::BreakIterator, BreakIteratorCloser> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        return fallback();
    }
    iterator->setText(utext, status);
    std::size_t answer = U_FAILURE(status) ? fallback() : step(*iterator);
    utext_close(utext);
    return answer;
}

} // namespace

std::size_t previous_grapheme_boundary(std::string_view text, std::size_t at) {
    if (at > text.size()) at = text.size();
    if (at == 0) return 0;
    return with_grapheme_iterator(
        text,
        [&](icu::BreakIterator& iterator) {
            int32_t found = iterator.preceding(static_cast<int32_t>(at));
            return found == icu::BreakIterator::DONE ? std::size_t{0} : static_cast<std::size_t>(found);
        },
        [&] { return previous_char_boundary(text, at); });
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    return with_grapheme_iterator(
        text,
        [&](icu::BreakIterator& iterator) {
            int32_t found = iterator.following(static_cast<int32_t>(at));
            return found == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(found);
        },
        [&] { return next_char_boundary(text, at); });
}

std::string visible_escape(char32_t code) {
    const bool acts = code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
                      code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
                      code == 0x2028 || code == 0x2029;
    if (!acts) return {};
    if (code == '\t') return "\\t";
    if (code == '\n') return "\\n";
    if (code == '\r') return "\\r";
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto value = static_cast<std::uint32_t>(code); value != 0 || hex.empty(); value >>= 4)
        hex.insert(hex.begin(), digits[value & 0xF]);
    return "\\u{" + hex + "}";
}

DrawnPiece visible_piece(std::string_view text, std::size_t at) {
    char32_t code = 0;
    const std::size_t length = decode_utf8(text, at, code);
    if (length == 0) return {"\uFFFD", 1};
    std::string escape = visible_escape(code);
    if (escape.empty()) return {std::string(text.substr(at, length)), length};
    return {std::move(escape), length};
}

} // namespace vorna::base
