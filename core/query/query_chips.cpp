#include "core/query/query_chips.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

// The words between runs of white space, joined with single spaces; words
// equal to `dropped_word` are left out.
std::string collapse_white_space(QueryPoints points, std::string_view dropped_word = {}) {
    std::string out;
    std::size_t i = 0;
    while (i < points.size()) {
        if (is_white_space(points[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < points.size() && !is_white_space(points[i]))
            ++i;
        const std::string word = points_text(points, start, i);
        if (!dropped_word.empty() && word == dropped_word) continue;
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

bool span_fits(const CharSpan& span, std::size_t length) {
    return span.start <= span.end && span.end <= length;
}

void cut(std::vector<char32_t>& points, const CharSpan& span) {
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(span.start),
                 points.begin() + static_cast<std::ptrdiff_t>(span.end));
}

} // namespace

std::string query_plain_text(std::string_view text, std::span<const QueryChip> chips) {
    std::vector<char32_t> points = to_code_points(text);
    std::vector<CharSpan> spans;
    for (const QueryChip& chip : chips) {
        if (chip.kind == ChipKind::Phrase) spans.push_back(chip.span);
    }
    std::sort(spans.begin(), spans.end(),
              [](const CharSpan& a, const CharSpan& b) { return std::tie(a.start, a.end) < std::tie(b.start, b.end); });
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span_fits(*span, points.size())) cut(points, *span);
    }
    return collapse_white_space(points);
}

std::string remove_query_chip(std::string_view text, const QueryChip& chip) {
    std::vector<char32_t> points = to_code_points(text);
    if (chip.kind == ChipKind::Phrase && span_fits(chip.span, points.size())) {
        cut(points, chip.span);
        return collapse_white_space(points);
    }
    return collapse_white_space(points, chip.token);
}

} // namespace vorna::core
