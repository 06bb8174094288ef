#pragma once
// What the phrase matchers of a search text share: the query is a sequence of
// Unicode scalar values and every position counts in them.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

using QueryPoints = std::span<const char32_t>;

// A phrase recognised at a position: the filter word it stands for and the
// position just after it.
struct PhraseMatch {
    std::string token;
    std::size_t end = 0;
    bool operator==(const PhraseMatch&) const = default;
};

// The position after `phrase` when it stands at `start`. Each query character
// is lower-cased one for one before the comparison, so `phrase` is written in
// lower case; running out of query characters fails and an empty phrase
// matches with the end at `start`.
std::optional<std::size_t> match_phrase_at(QueryPoints points, std::size_t start, std::u32string_view phrase);

// The first position at or after `position` that holds no Unicode white space.
std::size_t skip_white_space(QueryPoints points, std::size_t position);

// Whether a word may begin or end between `before` and `at` (either absent at
// an end of the text): always beside a character that is no letter or digit,
// and between two that are exactly when one of them is Hangul ("pdf파일"
// parts after "pdf", "report2024" nowhere).
bool is_word_boundary(std::optional<char32_t> before, std::optional<char32_t> at);

// The boundary test at a position of the text.
bool is_word_boundary_at(QueryPoints points, std::size_t position);

// A letter or digit for the boundary rule: ASCII letters and digits, Unicode
// letters from U+00AA and numbers from U+00B2 on.
bool is_query_alphanumeric(char32_t c);

// The characters from `start` to `end` as UTF-8.
std::string points_text(QueryPoints points, std::size_t start, std::size_t end);

} // namespace vorna::core
