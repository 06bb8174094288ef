#include "core/query/size_phrase.h"

#include <gtest/gtest.h>

#include "core/naming/unicode.h"

namespace vorna::core {

void PrintTo(const PhraseMatch& match, std::ostream* out) {
    *out << match.token << " up to " << match.end;
}

namespace size_phrase_test {

std::optional<PhraseMatch> size_phrase(std::string_view text, std::size_t start = 0) {
    const std::vector<char32_t> points = to_code_points(text);
    return match_size_phrase(points, start);
}

TEST(SizePhrase, RewritesKoreanAndEnglishComparisons) {
    struct Case {
        std::string text;
        std::string token;
        std::size_t end; // in characters
    };
    const std::vector<Case> table = {
        {"1.5 KB 이상", "size:>1499", 9},
        {"1.5 KB 이하", "size:<1501", 9},
        {"10mb 이상 동영상", "size:>9999999", 7},
        {"10 MB 이상", "size:>9999999", 8},
        {"10mb이상", "size:>9999999", 6},
        {"10MB 보다 큰", "size:>10000000", 9},
        {"10MB보다큰", "size:>10000000", 7},
        {"1.5gb보다 큰", "size:>1500000000", 9},
        {"2kb 작은", "size:<2000", 6},
        {"0 KB 이상", "size:>-1", 7},
        {"bigger than 1 KB", "size:>1000", 16},
        {"Larger  than\t3tb", "size:>3000000000000", 16},
        {"greater than 0.5 KB", "size:>500", 19},
        {"smaller than 0.5 KB", "size:<500", 19},
        {"less than 2.5kb files", "size:<2500", 15},
    };
    for (const Case& c : table) {
        EXPECT_EQ(size_phrase(c.text), (PhraseMatch{c.token, c.end})) << c.text;
    }
}

TEST(SizePhrase, RefusesIncompletePhrasesAndUnusableAmounts) {
    for (const char* text : {"biggerthan 1 KB", "bigger  than1KB", "bigger than", "bigger than 1", "10mb", "10mb 큼",
                             "10 이상", ".5kb 이상", "5.kb 이상", "bigger than -1kb", "9000000tb 이상",
                             "bigger than 9000000 tb", "999999999999999999999999999999 kb 이하"}) {
        EXPECT_EQ(size_phrase(text), std::nullopt) << text;
    }
    // Just below the limit still reads, and the one-byte step is not lost to
    // the float's precision there.
    EXPECT_EQ(size_phrase("8999999 tb 이하"), (PhraseMatch{"size:<8999999000000000001", 13}));
}

TEST(SizePhrase, AmountsAndPositionsCountCharacters) {
    const std::vector<char32_t> points = to_code_points("크기 2.25 Gb 이상");
    EXPECT_EQ(match_size_phrase(points, 3), (PhraseMatch{"size:>2249999999", 13}));
    EXPECT_EQ(parse_size_amount(points, 3), (SizeAmount{10, 2.25e9}));
    EXPECT_EQ(parse_size_amount(points, 0), std::nullopt);
    EXPECT_EQ(parse_size_amount(points, points.size()), std::nullopt);
}

} // namespace size_phrase_test
} // namespace vorna::core
