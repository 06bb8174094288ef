#include "core/query/size_phrase.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace {

enum class Comparison { Greater, Less, AtLeast, AtMost };

struct Word {
    std::u32string_view text;
    Comparison comparison;
};

constexpr std::array<Word, 4> korean_words = {{
    {U"큰", Comparison::Greater},
    {U"이상", Comparison::AtLeast},
    {U"작은", Comparison::Less},
    {U"이하", Comparison::AtMost},
}};

constexpr std::array<Word, 5> english_words = {{
    {U"bigger", Comparison::Greater},
    {U"larger", Comparison::Greater},
    {U"greater", Comparison::Greater},
    {U"smaller", Comparison::Less},
    {U"less", Comparison::Less},
}};

bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Below 9e18 every bound below fits a signed 64-bit number.
bool usable_size(double bytes) {
    return std::isfinite(bytes) && bytes >= 0 && bytes < 9e18;
}

// The bound is whole bytes; the one-byte steps of "at least" and "at most"
// are taken on the integer, where a float near 9e18 would lose them.
std::string size_token(Comparison comparison, double bytes) {
    const auto floor = static_cast<std::int64_t>(std::floor(bytes));
    const auto ceil = static_cast<std::int64_t>(std::ceil(bytes));
    std::int64_t bound = 0;
    switch (comparison) {
    case Comparison::Greater:
        bound = floor;
        break;
    case Comparison::Less:
        bound = ceil;
        break;
    case Comparison::AtLeast:
        bound = ceil - 1;
        break;
    case Comparison::AtMost:
        bound = floor + 1;
        break;
    }
    const bool less = comparison == Comparison::Less || comparison == Comparison::AtMost;
    return std::string("size:") + (less ? "<" : ">") + std::to_string(bound);
}

std::optional<PhraseMatch> korean_order(QueryPoints points, const SizeAmount& amount) {
    std::size_t at = skip_white_space(points, amount.end);
    if (const std::optional<std::size_t> after = match_phrase_at(points, at, U"보다")) {
        at = skip_white_space(points, *after);
    }
    for (const Word& word : korean_words) {
        if (const std::optional<std::size_t> end = match_phrase_at(points, at, word.text)) {
            if (!usable_size(amount.bytes)) return std::nullopt;
            return PhraseMatch{size_token(word.comparison, amount.bytes), *end};
        }
    }
    return std::nullopt;
}

// At least one white-space character at `position`, and the position after
// the run; none without one.
std::optional<std::size_t> required_space(QueryPoints points, std::size_t position) {
    const std::size_t after = skip_white_space(points, position);
    if (after == position) return std::nullopt;
    return after;
}

std::optional<PhraseMatch> english_order(QueryPoints points, std::size_t start) {
    for (const Word& word : english_words) {
        const std::optional<std::size_t> after_word = match_phrase_at(points, start, word.text);
        if (!after_word) continue;
        const std::optional<std::size_t> before_than = required_space(points, *after_word);
        if (!before_than) return std::nullopt;
        const std::optional<std::size_t> after_than = match_phrase_at(points, *before_than, U"than");
        if (!after_than) return std::nullopt;
        const std::optional<std::size_t> before_amount = required_space(points, *after_than);
        if (!before_amount) return std::nullopt;
        const std::optional<SizeAmount> amount = parse_size_amount(points, *before_amount);
        if (!amount || !usable_size(amount->bytes)) return std::nullopt;
        return PhraseMatch{size_token(word.comparison, amount->bytes), amount->end};
    }
    return std::nullopt;
}

} // namespace

std::optional<SizeAmount> parse_size_amount(QueryPoints points, std::size_t position) {
    std::size_t at = position;
    std::string number;
    while (at < points.size() && is_ascii_digit(points[at]))
        number.push_back(static_cast<char>(points[at++]));
    if (number.empty()) return std::nullopt;
    if (at + 1 < points.size() && points[at] == '.' && is_ascii_digit(points[at + 1])) {
        number.push_back('.');
        ++at;
        while (at < points.size() && is_ascii_digit(points[at]))
            number.push_back(static_cast<char>(points[at++]));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    at = skip_white_space(points, at);
    static constexpr std::array<std::pair<std::u32string_view, double>, 4> units = {{
        {U"kb", 1e3},
        {U"mb", 1e6},
        {U"gb", 1e9},
        {U"tb", 1e12},
    }};
    for (const auto& [unit, factor] : units) {
        if (const std::optional<std::size_t> after = match_phrase_at(points, at, unit)) {
            return SizeAmount{*after, value * factor};
        }
    }
    return std::nullopt;
}

std::optional<PhraseMatch> match_size_phrase(QueryPoints points, std::size_t start) {
    if (const std::optional<SizeAmount> amount = parse_size_amount(points, start)) {
        if (std::optional<PhraseMatch> match = korean_order(points, *amount)) return match;
    }
    return english_order(points, start);
}

} // namespace vorna::core
