#include "core/query/phrase_match.h"

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

char32_t lowered(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100) return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    return c;
}

} // namespace

std::optional<std::size_t> match_phrase_at(QueryPoints points, std::size_t start, std::u32string_view phrase) {
    if (start > points.size() || points.size() - start < phrase.size()) return std::nullopt;
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        if (lowered(points[start + i]) != phrase[i]) return std::nullopt;
    }
    return start + phrase.size();
}

std::size_t skip_white_space(QueryPoints points, std::size_t position) {
    while (position < points.size() && is_white_space(points[position]))
        ++position;
    return position;
}

bool is_query_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (is_letter(c)) return true;
    constexpr std::uint32_t numbers = U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK;
    return c >= 0xB2 && (U_GET_GC_MASK(static_cast<UChar32>(c)) & numbers) != 0;
}

bool is_word_boundary(std::optional<char32_t> before, std::optional<char32_t> at) {
    if (!before || !at) return true;
    if (!is_query_alphanumeric(*before) || !is_query_alphanumeric(*at)) return true;
    return is_hangul(*before) != is_hangul(*at);
}

bool is_word_boundary_at(QueryPoints points, std::size_t position) {
    const std::optional<char32_t> before =
        position > 0 && position <= points.size() ? std::optional(points[position - 1]) : std::nullopt;
    const std::optional<char32_t> at = position < points.size() ? std::optional(points[position]) : std::nullopt;
    return is_word_boundary(before, at);
}

std::string points_text(QueryPoints points, std::size_t start, std::size_t end) {
    std::string text;
    for (std::size_t i = start; i < end && i < points.size(); ++i)
        base::append_utf8(text, points[i]);
    return text;
}

} // namespace vorna::core
