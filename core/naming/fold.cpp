#include "core/naming/fold.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/naming/fold_table.h"
#include "core/naming/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vorna::core {
namespace {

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

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Folds a text of ASCII, the table's code points, Hangul syllables and CJK
// ideographs (which fold to themselves); false, with `out` undefined, for
// any other text.
bool fold_by_table(std::string_view text, std::string& out) {
    const FoldTable& table = FoldTable::instance();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    bool folded = true;
    // Written in place rather than byte by byte: no code point of the table
    // folds to more than three times its own bytes.
    out.resize_and_overwrite(3 * n, [&](char* to, std::size_t) -> std::size_t {
        char* at = to;
        const auto refuse = [&folded] {
            folded = false;
            return std::size_t{0};
        };
        const auto append = [&at](const CodePointFold& fold) {
            if (!fold.usable) return false;
            std::copy_n(fold.bytes, fold.length, at);
            at += fold.length;
            return true;
        };
        for (std::size_t i = 0; i < n;) {
            const unsigned char lead = p[i];
            if (lead < 0x80 && i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, sizeof word);
                if ((word & 0x8080808080808080ULL) == 0) {
                    // Eight ASCII bytes at once: those from 'A' to 'Z' get
                    // the lower-case bit (no sum carries into the next byte).
                    const std::uint64_t from_a = word + 0x3F3F3F3F3F3F3F3FULL;
                    const std::uint64_t past_z = word + 0x2525252525252525ULL;
                    word |= (from_a & ~past_z & 0x8080808080808080ULL) >> 2;
                    std::memcpy(at, &word, sizeof word);
                    at += 8;
                    i += 8;
                    continue;
                }
            }
            if (lead < 0x80) {
                *at++ = lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead - 'A' + 'a') : static_cast<char>(lead);
                ++i;
            } else if ((lead & 0xE0) == 0xC0) {
                if (i + 1 >= n || !is_continuation(p[i + 1])) return refuse();
                const char32_t c = (char32_t(lead & 0x1F) << 6) | char32_t(p[i + 1] & 0x3F);
                if (c < 0x80 || !append(table.two_byte(c))) return refuse();
                i += 2;
            } else if ((lead & 0xF0) == 0xE0) {
                if (i + 2 >= n || !is_continuation(p[i + 1]) || !is_continuation(p[i + 2])) return refuse();
                const char32_t c =
                    (char32_t(lead & 0x0F) << 12) | (char32_t(p[i + 1] & 0x3F) << 6) | char32_t(p[i + 2] & 0x3F);
                if (FoldTable::folds_to_itself(c)) {
                    at = std::copy_n(text.data() + i, 3, at);
                } else if (!FoldTable::is_kana(c) || !append(table.kana(c))) {
                    return refuse();
                }
                i += 3;
            } else {
                return refuse();
            }
        }
        return static_cast<std::size_t>(at - to);
    });
    return folded;
}

}  // namespace

std::string fold_text(std::string_view text) {
    std::string out;
    fold_text_to(text, out);
    return out;
}

void fold_text_to(std::string_view text, std::string& out) {
    if (is_ascii(text)) {
        out = base::ascii_lower(text);
        return;
    }
    if (fold_by_table(text, out)) return;
    out = fold_text_by_rules(text);
}

std::string fold_text_by_rules(std::string_view text) {
    std::string out;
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
