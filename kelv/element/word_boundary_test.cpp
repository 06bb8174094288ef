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

TEST(WordBoundaryTest, InvalidBytesSeparateWordsWithoutBreakingMovement) {
    std::string text = "ab\xff\xfe" "cd";
    EXPECT_EQ(previous_word_start(text, text.size()), 4u);
    EXPECT_EQ(previous_word_start(text, 4), 0u);
    EXPECT_EQ(next_word_end(text, 0), 2u);
    EXPECT_EQ(next_word_end(text, 2), 6u);
}

}  // namespace
}  // namespace kelv
