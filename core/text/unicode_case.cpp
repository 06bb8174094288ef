#include "core/text/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorna::core {

namespace {

enum class Case { lower, upper };

std::string map_case(std::string_view text, Case target) {
    bool ascii = true;
    for (const char c : text) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        // Most names and codes are ASCII; spare them the round trip through UTF-16.
        std::string out(text);
        const char from = target == Case::lower ? 'A' : 'a';
        const char to = target == Case::lower ? 'a' : 'A';
        for (char& c : out) {
            if (c >= from && c <= from + 25) {
                c = static_cast<char>(c - from + to);
            }
        }
        return out;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (target == Case::lower) {
        unicode.toLower(icu::Locale::getRoot());
    } else {
        unicode.toUpper(icu::Locale::getRoot());
    }
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace

std::string to_lower_full(std::string_view text) { return map_case(text, Case::lower); }

std::string to_upper_full(std::string_view text) { return map_case(text, Case::upper); }

} // namespace vorna::core
