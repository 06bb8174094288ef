#include "core/query/natural_phrases.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/entry/query_terms.h"
#include "core/naming/unicode.h"
#include "core/query/size_phrase.h"

namespace vorna::core {
namespace {

struct KindWord {
    std::u32string_view phrase;
    std::string_view kind;
};

// Longer forms first where one word begins another ("videos" before "video").
constexpr std::array<KindWord, 19> kind_words = {{
    {U"동영상", "video"},      {U"영상", "video"},   {U"비디오", "video"},  {U"videos", "video"},
    {U"video", "video"},       {U"사진", "image"},   {U"이미지", "image"},  {U"photos", "image"},
    {U"photo", "image"},       {U"images", "image"}, {U"image", "image"},   {U"오디오", "audio"},
    {U"음성", "audio"},        {U"audio", "audio"},  {U"문서", "document"}, {U"documents", "document"},
    {U"document", "document"}, {U"pdfs", "pdf"},     {U"pdf", "pdf"},
}};

// At least one white-space character, and the position after the run.
std::optional<std::size_t> after_required_space(QueryPoints points, std::size_t position) {
    const std::size_t after = skip_white_space(points, position);
    if (after == position) return std::nullopt;
    return after;
}

std::optional<std::size_t> followed_after_space(QueryPoints points, std::optional<std::size_t> position,
                                                std::u32string_view phrase) {
    if (!position) return std::nullopt;
    const std::optional<std::size_t> after_space = after_required_space(points, *position);
    if (!after_space) return std::nullopt;
    return match_phrase_at(points, *after_space, phrase);
}

std::optional<PhraseMatch> last_week_token(std::optional<std::size_t> end, std::int32_t utc_offset, double now) {
    if (!end) return std::nullopt;
    const std::optional<WeekRange> range = last_week_range(utc_offset, now);
    if (!range) return std::nullopt;
    return PhraseMatch{"modified-range:" + std::to_string(range->start) + ":" + std::to_string(range->end), *end};
}

bool overlaps(std::size_t start, std::size_t end, std::size_t other_start, std::size_t other_end) {
    return other_start < end && start < other_end;
}

bool is_protection_neighbour(char32_t c) {
    return c == '_' || is_query_alphanumeric(c);
}

// The end of a typed filter word that starts at `position`, or none when no
// protected key starts there.
std::optional<std::size_t> filter_word_end(QueryPoints points, std::size_t position) {
    static constexpr std::array<std::u32string_view, 4> keys = {U"kind:", U"size:", U"modified:", U"tag:"};
    std::optional<std::size_t> after_key;
    for (std::u32string_view key : keys) {
        after_key = match_phrase_at(points, position, key);
        if (after_key) break;
    }
    if (!after_key) return std::nullopt;
    std::size_t at = *after_key;
    while (at < points.size() && !is_white_space(points[at])) {
        if (points[at] == '"') {
            const auto closing = std::find(points.begin() + static_cast<std::ptrdiff_t>(at) + 1, points.end(), U'"');
            if (closing != points.end()) {
                at = static_cast<std::size_t>(closing - points.begin()) + 1;
                continue;
            }
        }
        ++at;
    }
    return at;
}

} // namespace

std::optional<WeekRange> last_week_range(std::int32_t utc_offset, double now) {
    const double day = std::floor((now + utc_offset) / 86400.0);
    // Far beyond any calendar a file time reaches, the seconds would not fit.
    if (!std::isfinite(day) || std::fabs(day) > 1e11) return std::nullopt;
    const auto local_day = static_cast<std::int64_t>(day);
    // 1 January 1970 was a Thursday: weekday 3 counting Monday as 0.
    const std::int64_t weekday = ((local_day + 3) % 7 + 7) % 7;
    const std::int64_t monday = local_day - weekday;
    return WeekRange{(monday - 7) * 86400 - utc_offset, monday * 86400 - utc_offset};
}

std::optional<std::size_t> match_last_week(QueryPoints points, std::size_t position) {
    if (const std::optional<std::size_t> end = match_phrase_at(points, position, U"지난주")) return end;
    if (const std::optional<std::size_t> end =
            followed_after_space(points, match_phrase_at(points, position, U"지난"), U"주")) {
        return end;
    }
    std::size_t last = position;
    if (const std::optional<std::size_t> after_from = match_phrase_at(points, position, U"from")) {
        last = after_required_space(points, *after_from).value_or(position);
    }
    return followed_after_space(points, match_phrase_at(points, last, U"last"), U"week");
}

std::optional<PhraseMatch> match_korean_last_week(QueryPoints points, std::size_t position, std::int32_t utc_offset,
                                                  double now) {
    if (position >= points.size() || points[position] != U'지') return std::nullopt;
    return last_week_token(match_last_week(points, position), utc_offset, now);
}

std::optional<PhraseMatch> match_last_week_phrase(QueryPoints points, std::size_t position, std::int32_t utc_offset,
                                                  double now) {
    return last_week_token(match_last_week(points, position), utc_offset, now);
}

std::optional<PhraseMatch> match_kind_word(QueryPoints points, std::size_t position) {
    for (const KindWord& word : kind_words) {
        if (const std::optional<std::size_t> end = match_phrase_at(points, position, word.phrase)) {
            return PhraseMatch{"kind:" + std::string(word.kind), *end};
        }
    }
    return std::nullopt;
}

std::vector<CharSpan> protected_query_spans(QueryPoints points) {
    std::vector<CharSpan> spans;
    std::size_t j = 0;
    while (j < points.size()) {
        if (j == 0 || !is_protection_neighbour(points[j - 1])) {
            if (const std::optional<std::size_t> end = filter_word_end(points, j)) {
                spans.push_back({j, *end});
                j = *end;
                continue;
            }
        }
        if (points[j] == '"') {
            const auto closing = std::find(points.begin() + static_cast<std::ptrdiff_t>(j) + 1, points.end(), U'"');
            if (closing != points.end()) {
                const auto end = static_cast<std::size_t>(closing - points.begin()) + 1;
                spans.push_back({j, end});
                j = end;
                continue;
            }
        }
        ++j;
    }
    return spans;
}

void scan_query_phrases(QueryPoints points, std::vector<NaturalTerm>& terms, std::span<const CharSpan> protected_spans,
                        const PhraseMatcher& matcher, bool boundaries_not_required) {
    const auto ends_a_term = [&](std::size_t position) {
        return std::any_of(terms.begin(), terms.end(), [&](const NaturalTerm& t) { return t.end == position; });
    };
    const auto starts_a_term = [&](std::size_t position) {
        return std::any_of(terms.begin(), terms.end(), [&](const NaturalTerm& t) { return t.start == position; });
    };
    std::size_t j = 0;
    while (j < points.size()) {
        if (!boundaries_not_required && !is_word_boundary_at(points, j) && !ends_a_term(j)) {
            ++j;
            continue;
        }
        std::optional<PhraseMatch> match = matcher(points, j);
        if (!match || match->end > points.size()) {
            ++j;
            continue;
        }
        const std::size_t end = match->end;
        if (!boundaries_not_required && !is_word_boundary_at(points, end) && !starts_a_term(end)) {
            ++j;
            continue;
        }
        const std::size_t start = j;
        j = std::max(j + 1, end);
        const bool taken =
            std::any_of(protected_spans.begin(), protected_spans.end(),
                        [&](const CharSpan& span) { return overlaps(start, end, span.start, span.end); }) ||
            std::any_of(terms.begin(), terms.end(),
                        [&](const NaturalTerm& term) { return overlaps(start, end, term.start, term.end); });
        if (taken) continue;
        terms.push_back({std::move(match->token), points_text(points, start, end), start, end});
    }
}

std::vector<NaturalTerm> parse_natural_query_terms(std::string_view text, std::int32_t utc_offset, double now) {
    const std::vector<char32_t> points = to_code_points(text);
    const std::vector<CharSpan> protected_spans = protected_query_spans(points);
    const bool explicit_kind = kind_filter_value(split_query_terms(text)).has_value();

    std::vector<NaturalTerm> terms;
    scan_query_phrases(points, terms, protected_spans, match_size_phrase, false);
    scan_query_phrases(
        points, terms, protected_spans,
        [&](QueryPoints p, std::size_t at) { return match_korean_last_week(p, at, utc_offset, now); }, true);
    scan_query_phrases(
        points, terms, protected_spans,
        [&](QueryPoints p, std::size_t at) { return match_last_week_phrase(p, at, utc_offset, now); }, false);
    if (!explicit_kind) scan_query_phrases(points, terms, protected_spans, match_kind_word, false);

    // Terms never overlap, so no two share a start and any sort is stable.
    std::sort(terms.begin(), terms.end(), [](const NaturalTerm& a, const NaturalTerm& b) { return a.start < b.start; });
    return terms;
}

std::vector<std::string> words_without_phrases(std::string_view text, std::span<const NaturalTerm> terms) {
    std::vector<char32_t> points = to_code_points(text);
    // Terms arrive in start order and never overlap, so cutting from the last
    // leaves the earlier positions valid.
    for (auto term = terms.rbegin(); term != terms.rend(); ++term) {
        if (term->start > term->end || term->end > points.size()) continue;
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(term->start),
                     points.begin() + static_cast<std::ptrdiff_t>(term->end));
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(term->start), U' ');
    }
    std::vector<std::string> words = split_query_terms(points_text(points, 0, points.size()));
    for (const NaturalTerm& term : terms)
        words.push_back(term.token);
    return words;
}

std::vector<std::string> parse_natural_search(std::string_view text, std::int32_t utc_offset, double now) {
    return words_without_phrases(text, parse_natural_query_terms(text, utc_offset, now));
}

} // namespace vorna::core
