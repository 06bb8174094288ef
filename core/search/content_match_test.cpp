#include "core/search/content_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/utf8.h"
#include "core/naming/fold.h"

namespace vorna::core {
namespace {

std::optional<ContentMatch> match(std::vector<std::string> terms, std::string_view text,
                                  std::vector<std::string> words = {}) {
    for (std::string& term : terms) term = fold_text(term);
    for (std::string& word : words) word = fold_text(word);
    return content_match_snippets(terms, words, text);
}

TEST(NormalizeExtractedText, CollapsesWhiteSpaceAndKeeps240Characters) {
    EXPECT_EQ(normalize_extracted_text("  one\ttwo\n\n three\u3000four  "), "one two three four");
    EXPECT_EQ(normalize_extracted_text(" \n\t "), "");
    std::string long_text;
    for (int i = 0; i < 100; ++i) long_text += "가나\n";
    const std::string normal = normalize_extracted_text(long_text);
    EXPECT_EQ(base::char_count(normal), 240u);
    EXPECT_TRUE(normal.starts_with("가나 가나"));
}

TEST(ContentMatchSnippets, ShortAsciiTermsStandAloneOthersMatchInsideWords) {
    struct Case {
        std::vector<std::string> terms;
        std::string text;
        std::optional<std::uint64_t> hits; // none: no match
    };
    for (const Case& c : {
             Case{{"cat"}, "concatenate", std::nullopt},
             Case{{"cate"}, "concatenate", 1},
             Case{{"cat"}, "the cat sat", 1},
             Case{{"cat"}, "cat,cat cats 1cat", 2},
             Case{{"고양"}, "고양이가 있다", 1},
             Case{{"CAFÉ"}, "Un café au Café", 2},
             Case{{"aaa"}, "aaaa aaa", 1},
             Case{{"abab"}, "abababab", 2},
             // Every term must occur; hits add up over the terms.
             Case{{"apple", "pear"}, "apple pear apple", 3},
             Case{{"apple", "plum"}, "apple pear apple", std::nullopt},
             Case{{""}, "anything", std::nullopt},
             Case{{"longer than"}, "short", std::nullopt},
             Case{{}, "anything", std::nullopt},
         }) {
        const std::optional<ContentMatch> found = match(c.terms, c.text);
        EXPECT_EQ(found.has_value(), c.hits.has_value()) << c.text;
        if (found && c.hits) {
            EXPECT_EQ(found->hits, *c.hits) << c.text;
        }
    }
}

TEST(ContentMatchSnippets, PhrasesAllowShortGapsWithoutLettersOrDigits) {
    struct Case {
        std::string text;
        bool phrase;
    };
    const std::vector<std::string> words = {"big", "red", "dog"};
    for (const Case& c : {Case{"a big, red dog", true}, Case{"big red dog", true}, Case{"big  -  red dog", true},
                          Case{"big -- red dog", false}, Case{"big...red—dog", true}, Case{"big very red dog", false},
                          Case{"red big dog", false}, Case{"bigger red dog, big red dog", true}}) {
        const std::optional<ContentMatch> found = match({"big", "red", "dog"}, c.text, words);
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(found->phrase, c.phrase) << c.text;
    }
    // One word is never a phrase.
    EXPECT_FALSE(match({"dog"}, "dog", {"dog"})->phrase);
}

TEST(ContentMatchSnippets, PagesCountFromFormFeedsEmptyOnesIncluded) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> page;
        std::string snippet;
    };
    for (const Case& c : {Case{"one\ftwo\fthree target", 3, "one two three target"},
                          Case{"\f\ftarget", 3, "target"},
                          Case{"target\f\f", 1, "target"},
                          Case{"\n\fsecond target", 2, "second target"},
                          Case{"no pages target", std::nullopt, "no pages target"}}) {
        const std::optional<ContentMatch> found = match({"target"}, c.text);
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(found->page, c.page) << c.text;
        EXPECT_EQ(found->snippet, c.snippet) << c.text;
    }
}

TEST(ContentMatchSnippets, SnippetStartsAfterTheFirstSpaceInTheFortyCharactersBeforeTheMatch) {
    // Words of nine letters and a space: character 100 starts the eleventh word.
    std::string text;
    for (int i = 0; i < 10; ++i) text += "abcdefgh" + std::to_string(i) + " ";
    text += "needle";
    for (int i = 0; i < 40; ++i) text += " tail" + std::to_string(i);
    const std::optional<ContentMatch> found = match({"needle"}, text);
    ASSERT_TRUE(found);
    // The window is characters 60 to 99; its first space is at 69.
    EXPECT_TRUE(found->snippet.starts_with("abcdefgh7 abcdefgh8 abcdefgh9 needle")) << found->snippet;
    EXPECT_EQ(base::char_count(found->snippet), 240u);

    // Without a space in the window the snippet starts 40 characters before.
    const std::string solid = std::string(100, 'x') + "needle";
    EXPECT_EQ(match({"needle"}, solid)->snippet, std::string(40, 'x') + "needle");
    // Near the start it starts at the start; the snippet is the collapsed text.
    EXPECT_EQ(match({"needle"}, "  a\n\nneedle  b ")->snippet, "a needle b");
}

TEST(ContentMatchSnippets, FoldedMatchesMapBackToTheOriginalCharacters) {
    // A combining accent folds to nothing and "Ａ" (full width) to "a": the
    // match after them still maps back to its place in the original text.
    const std::string prefix = std::string(50, 'y') + " Cafe\u0301 ＡＢ ";
    const std::optional<ContentMatch> found = match({"target"}, prefix + "TARGET");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->snippet, "Cafe\u0301 ＡＢ TARGET");
    EXPECT_EQ(match({"café"}, "die Cafe\u0301")->snippet, "die Cafe\u0301");
    EXPECT_EQ(match({"ab"}, "x ＡＢ")->hits, 1u);
    // Hangul written as separate jamo reads as the syllables they compose, as
    // the index reads it; a syllable and a separate final jamo are one syllable.
    const std::string decomposed = "\u1112\u116C\u110B\u1174\u1105\u1169\u11A8";
    const std::optional<ContentMatch> jamo = match({"회의록"}, "x " + decomposed);
    ASSERT_TRUE(jamo);
    EXPECT_EQ(jamo->snippet, "x " + decomposed);
    EXPECT_EQ(match({"회의"}, "회의\u11AB회의")->hits, 1u);
    EXPECT_FALSE(match({"고양이"}, "고양이\u0301\u11AB"));
}

// Ranking many documents uses the keys alone; they must be exactly what the
// full match reports, over texts built from the pieces where folding,
// collapsing, jamo composing, the stand-alone rule and phrase gaps meet.
TEST(ContentMatchKeys, AgreeWithTheFullMatchOnTrickyTexts) {
    const std::vector<std::string> pieces = {
        "cat",  "Cat",  "CAT",  "cats", "1cat", "big", "red", "dog", "Big",   "RED",     "dogs", "a",     "ab",
        "abab", "x",    " ",    "  ",   "\t",   "\n",  "\f",   ",",   "-",     "--",      "...",  "—",     "é",
        "e\u0301", "É", "ＡＢ", "ß",   "ﬁ",    "Σ",   "ς",   "고양", "고양이", "\u3000", "ｶ",   "ｶﾞ",    "カ",
        "\u1100\u1161", "x\u0301", "\u0301", "1", "٣", "Ⅻ", "\xff", "\xe0\x80", "İ", "이\u11AB", "\u110B\u1175",
        "양\u0301", "\u11AB"};
    const std::vector<std::vector<std::string>> queries = {
        {"cat"}, {"big", "red", "dog"}, {"dog", "dog"}, {"ab"}, {"abab"}, {"a"}, {"é"}, {"ab", "cat"},
        {"고양", "cat"}, {"ss"}, {"fi"}, {"σ"}, {"x"}, {"red", "red"}, {"카"}, {"\xff"}, {"1", "cat"}, {"고양이", "고양이"},
        {"가"}, {"인"}};
    std::mt19937 rng(7);
    int compared = 0;
    int matched = 0;
    int phrases = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        for (std::size_t n = rng() % 48; n > 0; --n) text += pieces[rng() % pieces.size()];
        for (const std::vector<std::string>& query : queries) {
            std::vector<std::string> words;
            for (const std::string& word : query) words.push_back(fold_text(word));
            std::vector<std::string> terms;
            for (const std::string& word : words) {
                if (std::ranges::find(terms, word) == terms.end()) terms.push_back(word);
            }
            const std::optional<ContentMatch> full = content_match_snippets(terms, words, text);
            const std::optional<ContentMatchKeys> keys = content_match_keys(terms, words, text);
            ++compared;
            ASSERT_EQ(full.has_value(), keys.has_value()) << text << " / " << query.front();
            if (!full) continue;
            ++matched;
            EXPECT_EQ(keys->hits, full->hits) << text << " / " << query.front();
            EXPECT_EQ(keys->phrase, full->phrase) << text << " / " << query.front();
            phrases += full->phrase ? 1 : 0;
        }
    }
    // The texts must really exercise both answers.
    EXPECT_GT(matched, compared / 10);
    EXPECT_LT(matched, compared * 9 / 10);
    EXPECT_GT(phrases, 20);
    EXPECT_FALSE(content_match_keys({}, {}, "anything"));
}

} // namespace
} // namespace vorna::core
