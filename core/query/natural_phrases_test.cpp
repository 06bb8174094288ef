#include "core/query/natural_phrases.h"

#include <random>

#include <gtest/gtest.h>

#include "core/naming/unicode.h"

namespace vorna::core {
namespace natural_phrases_test {

// Wednesday 13 March 2024, 21:00 in Seoul.
constexpr double now = 1710331200;
constexpr std::int32_t seoul = 9 * 3600;
// Monday 4 March to Monday 11 March 2024, 00:00 in Seoul.
const std::string last_week = "modified-range:1709478000:1710082800";

TEST(NaturalPhrases, RewritesPhrasesIntoFilterWords) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        // The Korean last-week form needs no boundaries, and the kind word
        // then ends against it: both read in "사진지난주" too.
        {"사진 지난주", {"kind:image", last_week}},
        {"사진지난주", {"kind:image", last_week}},
        {"지난 주의 사진", {"의", last_week, "kind:image"}},
        {"lastweek", {"lastweek"}},
        {"xlast week", {"xlast", "week"}},
        {"last weeks", {"last", "weeks"}},
        {"pdf From  Last Week", {"kind:pdf", last_week}},
        {"fromlast week", {"fromlast", "week"}},
        {"10mb 이상 동영상", {"size:>9999999", "kind:video"}},
        {"bigger than 2gb 문서", {"size:>2000000000", "kind:document"}},
        {"size:>10 10mb 이하", {"size:>10", "size:<10000001"}},
        {"kind:pdf 동영상", {"kind:pdf", "동영상"}},
        {"KIND: 동영상", {"KIND:", "동영상"}},
        {"\"동영상 찾기\" 사진", {"동영상 찾기", "kind:image"}},
        {"tag:지난주", {"tag:지난주"}},
        {"tag:\"지난 주\" 지난 주", {"tag:지난 주", last_week}},
        {"x_tag:지난주", {"x_tag:", last_week}},
        {"videos videoclip", {"videoclip", "kind:video"}},
        {"pdf파일", {"파일", "kind:pdf"}},
        {"동영상을", {"동영상을"}},
        {"report2024 photos", {"report2024", "kind:image"}},
        {"지난주 bigger than 1kb", {last_week, "size:>1000"}},
        {"", {}},
    };
    for (const auto& [text, words] : table) {
        EXPECT_EQ(parse_natural_search(text, seoul, now), words) << text;
    }
}

TEST(NaturalPhrases, TermsCarryCharacterSpansAndTheMatchedText) {
    const std::vector<NaturalTerm> terms = parse_natural_query_terms("크기 10MB 이상 from last week 사진", seoul, now);
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[0], (NaturalTerm{"size:>9999999", "10MB 이상", 3, 10}));
    EXPECT_EQ(terms[1], (NaturalTerm{last_week, "from last week", 11, 25}));
    EXPECT_EQ(terms[2], (NaturalTerm{"kind:image", "사진", 26, 28}));
}

TEST(NaturalPhrases, LastWeekIsTheLocalCalendarWeekBeforeThisOne) {
    struct Case {
        double now;
        std::int32_t offset;
        WeekRange expected;
    };
    const std::vector<Case> table = {
        {now, seoul, {1709478000, 1710082800}},
        // Monday 00:00 in Seoul begins a new week; a second earlier is Sunday.
        {1710082800, seoul, {1709478000, 1710082800}},
        {1710082799, seoul, {1708873200, 1709478000}},
        // Sunday 23:00 in New York is Monday 04:00 in UTC.
        {1710129600, -5 * 3600, {1708923600, 1709528400}},
        // Before 1970 the days count down through zero.
        {-43200, 0, {-864000, -259200}},
    };
    for (const Case& c : table)
        EXPECT_EQ(last_week_range(c.offset, c.now), c.expected) << c.now;
    EXPECT_EQ(last_week_range(0, std::nan("")), std::nullopt);
    EXPECT_EQ(last_week_range(0, 1e300), std::nullopt);
}

TEST(NaturalPhrases, ProtectsTypedFilterWordsAndQuotedPhrases) {
    const auto spans = [](std::string_view text) { return protected_query_spans(to_code_points(text)); };
    EXPECT_EQ(spans("a kind:pdf b"), (std::vector<CharSpan>{{2, 10}}));
    EXPECT_EQ(spans("TAG:\"a b\"c d"), (std::vector<CharSpan>{{0, 10}}));
    EXPECT_EQ(spans("x\"y z\" \"open"), (std::vector<CharSpan>{{1, 6}}));
    EXPECT_EQ(spans("xsize:1 _tag:1 (modified:3)"), (std::vector<CharSpan>{{16, 27}}));
    EXPECT_EQ(spans("modified-range:1:2"), (std::vector<CharSpan>{}));
}

TEST(NaturalPhrases, WordBoundaries) {
    struct Case {
        std::optional<char32_t> before;
        std::optional<char32_t> at;
        bool expected;
    };
    const std::vector<Case> table = {
        {std::nullopt, U'a', true}, {U'a', std::nullopt, true}, {U'a', U' ', true},  {U'-', U'a', true},
        {U'f', U'파', true},        {U'파', U'1', true},        {U't', U'2', false}, {U'사', U'진', false},
        {U'é', U'a', false},        {U'²', U'a', false},        {U'ㄱ', U'a', true},
    };
    for (const Case& c : table) {
        EXPECT_EQ(is_word_boundary(c.before, c.at), c.expected)
            << static_cast<std::uint32_t>(c.before.value_or(0)) << " " << static_cast<std::uint32_t>(c.at.value_or(0));
    }
    const std::vector<char32_t> points = to_code_points("LAST Ébène");
    EXPECT_EQ(match_phrase_at(points, 0, U"last"), 4u);
    EXPECT_EQ(match_phrase_at(points, 5, U"ébène"), 10u);
    EXPECT_EQ(match_phrase_at(points, 5, U"ébènes"), std::nullopt);
    EXPECT_EQ(match_phrase_at(points, 10, U""), 10u);
}

// Random texts of phrase pieces, filter words, quotes and stray characters:
// every term lies inside the text, in start order, and no two overlap.
TEST(NaturalPhrases, TermsOfRandomTextsLieInsideAndNeverOverlap) {
    const std::vector<std::string> pieces = {
        "지난주", "지난",  "주",     "last", "week", "from", " ",      "  ",   "\"",   "kind:",
        "tag:",   "size:", "10",     "1.5",  "mb",   "KB",   "이상",   "보다", "큰",   "bigger",
        "than",   "사진",  "videos", "pdf",  "x",    "_",    "\u3000", "é",    "\xff",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        const std::size_t length = to_code_points(text).size();
        const std::vector<NaturalTerm> terms = parse_natural_query_terms(text, seoul, now);
        for (std::size_t i = 0; i < terms.size(); ++i) {
            EXPECT_LT(terms[i].start, terms[i].end) << text;
            EXPECT_LE(terms[i].end, length) << text;
            if (i > 0) {
                EXPECT_LE(terms[i - 1].end, terms[i].start) << text;
            }
        }
    }
}

} // namespace natural_phrases_test
} // namespace vorna::core
