#include "core/naming/fold.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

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
        {"Report 보고서 V2", "report 보고서 v2"},
        {"보고서 Ä", "보고서 a"},
        // Runs of ASCII long enough to be lowered eight bytes at a time, with
        // the bytes on either side of each letter range.
        {"@AZ[`az{ MIXED 한글 Text", "@az[`az{ mixed 한글 text"},
        {"폴더 QUOKKA-NOTES_2024.PDF", "폴더 quokka-notes_2024.pdf"},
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

// The code points folded one by one from a table (Latin to Arabic, kana,
// Hangul syllables, CJK ideographs) fold as the full rules fold them, alone
// and beside each other, ASCII, capitals and marks.
TEST(FoldText, TheShortcutAgreesWithTheFullRules) {
    std::vector<char32_t> points;
    for (char32_t c = 0x80; c < 0x800; ++c) points.push_back(c);
    for (char32_t c = 0x3040; c < 0x3100; ++c) points.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xD7A3; c += 97) points.push_back(c);
    for (char32_t c = 0x4E00; c <= 0x9FFF; c += 89) points.push_back(c);
    std::string text;
    std::string folded;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const char32_t neighbour = points[(i * 7919) % points.size()];
        std::string alone;
        base::append_utf8(alone, c);
        std::string beside = "Ab";
        base::append_utf8(beside, c);
        base::append_utf8(beside, neighbour);
        base::append_utf8(beside, c);
        beside += "Z9";
        for (const std::string& input : {alone, beside, alone + "\u0301", "\u03a3" + alone}) {
            fold_text_to(input, folded);
            EXPECT_EQ(folded, fold_text_by_rules(input)) << input;
        }
    }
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
