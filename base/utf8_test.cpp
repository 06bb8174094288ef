#include "base/utf8.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace vorna::base {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequence) {
    const struct {
        std::string_view bytes;
        std::string_view expected;
    } cases[] = {
        {"plain/폴더", "plain/폴더"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xE2\x82", "\uFFFD"},                 // truncated three-byte sequence: one replacement
        {"\xE2\x82" "A", "\uFFFD" "A"},         // the byte that breaks it is kept
        {"\xC0\xAF", "\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected);
        EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes)));
    }
}

TEST(Utf8, StrictValidationAndRoundTrip) {
    // Each bound of the well-formed sequences, also after a run of ASCII
    // long enough to be skipped by words.
    for (std::string_view bad : {"\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                                 "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82",
                                 "\xE2\x82\x41", "\x80", "\xC2\xC0"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
        EXPECT_FALSE(is_valid_utf8("longer than a word " + std::string(bad))) << bad;
        EXPECT_FALSE(is_valid_utf8(std::string(bad) + "longer than a word")) << bad;
    }
    for (std::string_view good : {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                                  "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "eight ch"}) {
        EXPECT_TRUE(is_valid_utf8(good)) << good;
        EXPECT_TRUE(is_valid_utf8("longer than a word " + std::string(good))) << good;
    }
    std::string text;
    for (char32_t code : {U'a', U'é', U'한', U'😀'}) append_utf8(text, code);
    EXPECT_EQ(text, "aé한😀");
    char32_t code = 0;
    EXPECT_EQ(decode_utf8(text, 3, code), 3u);
    EXPECT_EQ(code, U'한');
    EXPECT_EQ(char_count(text), 4u);
}

// Pairs are characters; an unpaired surrogate, wherever it stands, keeps
// its own three bytes, so no two unit sequences give the same text.
TEST(Utf8, Utf16UnitsKeepEveryUnpairedSurrogate) {
    const struct {
        std::u16string_view units;
        std::string_view expected;
    } cases[] = {
        {u"caf\u00e9 \U0001F600", "caf\u00e9 \U0001F600"},
        {std::u16string_view(u"a\xD800", 2), "a\xED\xA0\x80"},             // a high one at the end
        {std::u16string_view(u"\xDC01" "b", 2), "\xED\xB0\x81" "b"},       // a low one alone
        {std::u16string_view(u"\xD800\xD800\xDC00", 3), "\xED\xA0\x80\xF0\x90\x80\x80"},
        {std::u16string_view(u"\xDC00\xD800", 2), "\xED\xB0\x80\xED\xA0\x80"}, // low before high: no pair
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_of_utf16(c.units), c.expected);
    EXPECT_EQ(utf8_lossy(utf8_of_utf16(std::u16string_view(u"a\xD800", 2))), "a\uFFFD\uFFFD\uFFFD");
}

TEST(Utf8, CutsAtAByteLimitWithoutSplittingACharacter) {
    EXPECT_EQ(cut_at_byte_limit("Worker-한글", 8), "Worker-");
    EXPECT_EQ(cut_at_byte_limit("Worker-한글", 10), "Worker-한");
    EXPECT_EQ(cut_at_byte_limit("short", 15), "short");
}

TEST(Utf8, FirstAndLastCharactersAreWholeCharacters) {
    struct Case {
        std::string_view text;
        std::size_t count;
        std::string_view first, last;
    };
    const Case cases[] = {
        {"café 한글", 4, "café", "é 한글"}, {"한글", 1, "한", "글"}, {"한글", 5, "한글", "한글"},
        {"abc", 0, "", ""},            {"", 3, "", ""},       {"a😀b", 2, "a😀", "😀b"},
        {"\x80" "abc", 3, "\x80" "abc", "abc"}, // stray continuation bytes count as no character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_characters(c.text, c.count), c.first) << c.text << " " << c.count;
        EXPECT_EQ(last_characters(c.text, c.count), c.last) << c.text << " " << c.count;
        EXPECT_EQ(char_count(first_characters(c.text, c.count)), std::min(c.count, char_count(c.text)));
    }
}

TEST(Utf8, GraphemeStepsKeepClustersWhole) {
    const struct {
        std::string_view text;
        std::size_t first_cluster_end;
    } cases[] = {
        {"e\u0301x", 3},                         // e + combining acute
        {"\u1100\u1161\u11A8x", 9},              // decomposed Hangul syllable
        {"\U0001F469\u200D\U0001F4BBx", 11},     // woman + ZWJ + laptop
        {"ab", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_grapheme_boundary(c.text, 0), c.first_cluster_end) << c.text;
        EXPECT_EQ(previous_grapheme_boundary(c.text, c.first_cluster_end), 0u) << c.text;
        EXPECT_EQ(previous_grapheme_boundary(c.text, c.text.size()), c.first_cluster_end) << c.text;
    }
    EXPECT_EQ(next_char_boundary("한a", 0), 3u);
    EXPECT_EQ(previous_char_boundary("한a", 3), 0u);
}

} // namespace
} // namespace vorna::base
