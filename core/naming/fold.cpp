#include "core/naming/fold.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vorna::core {
namespace {

bool is_ascii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    while (n >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        if (word & high_bits) return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    }
    return true;
}

struct Normalizers {
    const icu::Normalizer2* nfd = nullptr;
    const icu::Normalizer2* nfc = nullptr;
    const icu::Normalizer2* nfkc = nullptr;
};

const Normalizers& normalizers() {
    static const Normalizers instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        Normalizers n;
        n.nfd = icu::Normalizer2::getNFDInstance(status);
        n.nfc = icu::Normalizer2::getNFCInstance(status);
        n.nfkc = icu::Normalizer2::getNFKCInstance(status);
        // The normalisation data is built into the ICU data library; without
        // it no text could be folded at all.
        if (U_FAILURE(status)) std::abort();
        return n;
    }();
    return instance;
}

icu::UnicodeString without_marks(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if ((U_GET_GC_MASK(c) & U_GC_M_MASK) == 0) out.append(c);
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString widths_folded(const icu::UnicodeString& text) {
    const Normalizers& n = normalizers();
    icu::UnicodeString out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (c == 0x3000) {
            out.append(UChar32{0x20});
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            out.append(static_cast<UChar32>(c - 0xFEE0));
        } else if (c >= 0xFF61 && c <= 0xFFEF) {
            // One level of the width mapping: a half-width Hangul letter becomes
            // the compatibility letter (U+3131), not the conjoining jamo that the
            // full compatibility decomposition would reach.
            icu::UnicodeString mapped;
            if (!n.nfkc->getRawDecomposition(c, mapped)) mapped = icu::UnicodeString(c);
            UErrorCode status = U_ZERO_ERROR;
            out.append(n.nfc->normalize(mapped, status));
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

std::string fold_text(std::string_view text) {
    std::string out;
    if (is_ascii(text)) {
        out.assign(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    const Normalizers& n = normalizers();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString decomposed = n.nfd->normalize(source, status);
    // Marks go before recomposition, so that a half-width sound mark that the
    // width step below turns into a combining mark survives it.
    const icu::UnicodeString composed = n.nfc->normalize(without_marks(decomposed), status);
    icu::UnicodeString folded = widths_folded(composed);
    folded.toLower(icu::Locale::getRoot());
    folded.toUTF8String(out);
    return out;
}

bool folded_contains(std::string_view text, std::string_view query) {
    const std::string folded_query = fold_text(query);
    if (folded_query.empty()) return true;
    // Every UTF-8 sequence starts on a lead byte, so a byte match is a match
    // of whole characters.
    return fold_text(text).find(folded_query) != std::string::npos;
}

}  // namespace vorna::core
