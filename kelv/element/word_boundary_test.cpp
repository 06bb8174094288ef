#include "kelv/element/word_boundary.h"

#include <gtest/gtest.h>

#include <string>

namespace kelv {
namespace {

TEST(WordBoundaryTest, MovesOverSeparatorsThenOneWord) {
    struct Case {
        std::string text;
        size_t at, previous, next;
    } cases[] = {
        {"open the file", 13, 9, 13},
        {"open the file", 9, 5, 13},
        {"open the file", 6, 5, 8},   // inside a word: to its own start and end
        {"open the file", 4, 0, 8},   // at a word's end: ctrl-right skips the space first
        {"  lead", 0, 0, 6},
        {"snake_case.txt", 14, 11, 14},
        {"snake_case.txt", 3, 0, 10},
        {"안녕 하세요", 16, 7, 16},    // Hangul letters are word characters (3 bytes each)
        {"안녕 하세요", 6, 0, 16},
        {"a -- b", 4, 0, 6},
        {"", 0, 0, 0},
        {"abc", 99, 0, 3},            // offsets past the end are clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previous_word_start(c.text, c.at), c.previous) << c.text << " @" << c.at;
        EXPECT_EQ(next_word_end(c.text, std::min(c.at, c.text.size())), c.next) << c.text << " @" << c.at;
    }
}

// Where ICU's word rules matter: apostrophes and number separators inside a word,
// Hangul composed and decomposed, emoji sequences stepped over whole, and a file name's
// extension as a word of its own.
TEST(WordBoundaryTest, FollowsTheWordRulesOfEachScript) {
    struct Case {
        const char* what;
        std::string text;
        size_t at, previous, next;
    } cases[] = {
        {"apostrophe", "don't stop", 0, 0, 5},
        {"apostrophe", "don't stop", 10, 6, 10},
        {"apostrophe", "don't stop", 6, 0, 10},
        {"curly apostrophe", "don\u2019t stop", 0, 0, 7},
        {"curly apostrophe", "don\u2019t stop", 12, 8, 12},
        {"thousands and decimals", "1,234.56 KB", 0, 0, 8},
        {"thousands and decimals", "1,234.56 KB", 9, 0, 11},
        {"version", "v2.0 final", 0, 0, 4},
        {"extension", "report.txt", 10, 7, 10},
        {"extension", "report.txt", 0, 0, 6},
        {"extension", "report.txt", 6, 0, 10},
        {"sentence end", "done. next", 0, 0, 4},
        {"Hangul", "안녕하세요 세계", 22, 16, 22},
        {"Hangul", "안녕하세요 세계", 0, 0, 15},
        {"decomposed Hangul", "\u1112\u1161\u11ab\u1100\u1173\u11af ok", 0, 0, 18},
        {"decomposed Hangul", "\u1112\u1161\u11ab\u1100\u1173\u11af ok", 21, 19, 21},
        {"emoji with skin tone", "a \U0001F44D\U0001F3FD b", 1, 0, 10},
        {"emoji with skin tone", "a \U0001F44D\U0001F3FD b", 11, 2, 12},
        {"ZWJ family", "hi \U0001F468\u200d\U0001F469\u200d\U0001F467", 2, 0, 21},
        {"ZWJ family", "hi \U0001F468\u200d\U0001F469\u200d\U0001F467", 21, 3, 21},
        {"flag", "\U0001F1F0\U0001F1F7 go", 0, 0, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previous_word_start(c.text, c.at), c.previous) << c.what << " @" << c.at;
        EXPECT_EQ(next_word_end(c.text, c.at), c.next) << c.what << " @" << c.at;
    }
}

TEST(WordBoundaryTest, InvalidBytesSeparateWordsWithoutBreakingMovement) {
    std::string text = "ab\xff\xfe" "cd";
    EXPECT_EQ(previous_word_start(text, text.size()), 4u);
    EXPECT_EQ(previous_word_start(text, 4), 0u);
    EXPECT_EQ(next_word_end(text, 0), 2u);
    EXPECT_EQ(next_word_end(text, 2), 6u);
}

}  // namespace
}  // namespace kelv
