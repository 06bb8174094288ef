#pragma once
// Phrases of plain language in a search text ("지난주 사진", "pdf from last
// week", "10mb 이상 동영상", "bigger than 2gb") found and rewritten as the
// filter words they mean. Positions count Unicode scalar values.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/query/phrase_match.h"

namespace vorna::core {

// One recognised phrase: the filter word it stands for, the matched
// characters and their range [start, end).
struct NaturalTerm {
    std::string token;
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const NaturalTerm&) const = default;
};

// A range [start, end) of characters.
struct CharSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const CharSpan&) const = default;
};

// Recognises one kind of phrase at a position.
using PhraseMatcher = std::function<std::optional<PhraseMatch>(QueryPoints points, std::size_t position)>;

// Monday 00:00 of the previous week and of the current week, local time
// being UTC plus `utc_offset` seconds, as seconds since the epoch.
struct WeekRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const WeekRange&) const = default;
};
std::optional<WeekRange> last_week_range(std::int32_t utc_offset, double now);

// "지난주", "지난 주", "last week" or "from last week" at the position: the
// position after "주" or "week".
std::optional<std::size_t> match_last_week(QueryPoints points, std::size_t position);

// Last week as a "modified-range:" word. The Korean form is accepted only
// where the match begins with "지" (it runs without word boundaries, so
// "사진지난주" reads); the phrase form takes every match.
std::optional<PhraseMatch> match_korean_last_week(QueryPoints points, std::size_t position, std::int32_t utc_offset,
                                                  double now);
std::optional<PhraseMatch> match_last_week_phrase(QueryPoints points, std::size_t position, std::int32_t utc_offset,
                                                  double now);

// A Korean or English kind word ("동영상", "photos", "pdf") as a "kind:" word.
std::optional<PhraseMatch> match_kind_word(QueryPoints points, std::size_t position);

// What no phrase may overlap: filter words the user typed ("kind:",
// "size:", "modified:" and "tag:" up to the next white space, a quoted part
// inside them included) and double-quoted phrases.
std::vector<CharSpan> protected_query_spans(QueryPoints points);

// Runs one matcher over the text and records each match that overlaps
// neither a protected span nor a recorded term. Unless
// `boundaries_not_required`, a match must also begin and end on a word
// boundary or against a recorded term.
void scan_query_phrases(QueryPoints points, std::vector<NaturalTerm>& terms, std::span<const CharSpan> protected_spans,
                        const PhraseMatcher& matcher, bool boundaries_not_required);

// The phrases of the text, by start position; `utc_offset` and `now` fix
// "last week" for the whole parse.
std::vector<NaturalTerm> parse_natural_query_terms(std::string_view text, std::int32_t utc_offset, double now);

// The words of the text once every phrase of `terms` is replaced by a space
// (a double-quoted phrase stays one word), followed by the phrases' tokens.
std::vector<std::string> words_without_phrases(std::string_view text, std::span<const NaturalTerm> terms);

// `words_without_phrases` of the text and its phrases.
std::vector<std::string> parse_natural_search(std::string_view text, std::int32_t utc_offset, double now);

} // namespace vorna::core
