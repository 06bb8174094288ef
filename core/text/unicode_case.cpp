#include "core/text/unicode_case.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vorna::core {

std::string upper_case(std::string_view text) {
    std::string out;
    const bool ascii =
        std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Extensions are mostly ASCII; spare them the round trip through UTF-16.
        out.assign(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return out;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    unicode.toUTF8String(out);
    return out;
}

} // namespace vorna::core
