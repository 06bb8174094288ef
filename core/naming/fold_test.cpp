#include "core/naming/fold.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(FoldText, FoldedForms) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", ""},
        {"Hello World.TXT", "hello world.txt"},
        {"Café", "cafe"},
        {"RÉSUMÉ", "resume"},
        {"ＡＢＣ１２", "abc12"},
        {"a\u3000b", "a b"},
        // Final sigma at the end of the word, plain sigma inside it.
        {"ΟΔΟΣ", "οδο\u03c2"},
        // Katakana GA loses its voiced mark; the half-width pair keeps it as a
        // combining mark, because marks are dropped before the width step.
        {"\u30ac", "\u30ab"},
        {"\uff76\uff9e", "\u30ab\u3099"},
        // A decomposed syllable recomposes; a precomposed one stays.
        {"\u1100\u1161", "\uac00"},
        {"가나", "가나"},
        // Half-width Hangul letter and the full-width yen sign.
        {"\uffa1", "\u3131"},
        {"\uffe5", "\u00a5"},
        // U+FF5F and U+FF60 are left alone.
        {"\uff5f\uff60", "\uff5f\uff60"},
        // Variation selectors are marks too.
        {"A\ufe0f", "a"},
    };
    for (const auto& [input, expected] : table) EXPECT_EQ(fold_text(input), expected) << input;
}

TEST(FoldText, FoldedContains) {
    EXPECT_TRUE(folded_contains("Résumé.PDF", "resume"));
    EXPECT_TRUE(folded_contains("Résumé.PDF", "SUMÉ.p"));
    EXPECT_TRUE(folded_contains("anything", ""));
    EXPECT_TRUE(folded_contains("", ""));
    EXPECT_TRUE(folded_contains("보고서_최종.hwp", "최종"));
    EXPECT_FALSE(folded_contains("report", "reports"));
    EXPECT_FALSE(folded_contains("", "a"));
}

}  // namespace
}  // namespace vorna::core
