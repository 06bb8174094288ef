#include "core/naming/unicode.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace vorna::core {

bool is_ascii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (word & high_bits) return false;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    return true;
}

std::string lower_case(std::string_view text) {
    if (is_ascii(text)) return ascii_lower(text);
    std::string out;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

namespace {

icu::UnicodeString from_utf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string normalized(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = instance(status);
    // The normalisation data is built into the ICU data library.
    if (U_FAILURE(status)) std::abort();
    const icu::UnicodeString result = normalizer->normalize(from_utf8(text), status);
    if (U_FAILURE(status)) std::abort();
    return to_utf8(result);
}

}  // namespace

std::string nfc_text(std::string_view text) {
    if (is_ascii(text)) return std::string(text);
    return normalized(text, &icu::Normalizer2::getNFCInstance);
}

std::string nfd_text(std::string_view text) {
    if (is_ascii(text)) return std::string(text);
    return normalized(text, &icu::Normalizer2::getNFDInstance);
}

std::string case_folded(std::string_view text) {
    if (is_ascii(text)) return ascii_lower(text);
    icu::UnicodeString u = from_utf8(text);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return to_utf8(u);
}

std::vector<char32_t> to_code_points(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool is_white_space_beyond_ascii(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_hangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3);
}

}  // namespace vorna::core
