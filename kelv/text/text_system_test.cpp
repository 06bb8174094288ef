#include "kelv/text/text_system.h"

#include <gtest/gtest.h>

#include <string>

namespace kelv {
namespace {

float width(TextSystem& system, std::string_view text, std::string family = "") {
    FontSpec font;
    font.family = std::move(family);
    return system.layout(text, font, TextOptions{})->size().width;
}

// In a monospaced family narrow and wide letters take the same room.
bool looks_monospaced(TextSystem& system, std::string family = "") {
    return width(system, "iiii", family) == width(system, "MMMM", family);
}

TEST(TextSystemTest, TextWithoutAFamilyUsesTheDefaultFamily) {
    TextSystem mono("DejaVu Sans Mono");
    EXPECT_EQ(mono.default_family(), "DejaVu Sans Mono");
    EXPECT_TRUE(looks_monospaced(mono));
    EXPECT_FALSE(looks_monospaced(mono, "DejaVu Sans")) << "a family of its own wins over the default";

    TextSystem system("DejaVu Sans");
    EXPECT_FALSE(looks_monospaced(system));
    system.set_default_family("DejaVu Sans Mono");
    EXPECT_TRUE(looks_monospaced(system)) << "layouts cached under the old default are not reused";
}

// A word longer than the width breaks between letters with nothing added:
// its first line is as wide as those letters alone, no hyphen after them.
TEST(TextSystemTest, AWordBrokenBetweenLettersGetsNoHyphen) {
    TextSystem system("DejaVu Sans");
    const std::string word(60, 'a');
    const auto wrapped = system.layout(word, FontSpec{}, TextOptions{.wrap_width = 100});
    ASSERT_GT(wrapped->line_count(), 1);
    // The letters on the first line: up to the first caret on the second.
    std::size_t first_line = 1;
    while (first_line < word.size() && wrapped->caret_bounds(first_line).origin.y == 0) ++first_line;
    EXPECT_LE(wrapped->size().width, width(system, std::string(first_line, 'a')) + 0.5f) << first_line << " letters";
}

TEST(TextSystemTest, AMissingFamilyFallsBackToAnInstalledFont) {
    TextSystem system("No Such Family For Tests");
    EXPECT_GT(width(system, "Files"), 10.f);
    EXPECT_GT(width(system, "파일"), 10.f) << "Korean finds a font through fontconfig";
}

// Fonts prepared on their own thread measure as fonts found by the layout
// itself; a text system dropped while it prepares waits for the thread.
TEST(TextSystemTest, PreparedFontsMeasureAsUnpreparedOnes) {
    const std::vector<FontSpec> styles = {{.size = 13}, {.size = 11, .weight = FontWeight::semibold}};
    TextSystem plain;
    TextSystem prepared;
    prepared.prepare_fonts(styles, "Ag \uAC00");
    for (const FontSpec& font : styles) {
        for (std::string_view text : {"Files", "\uD30C\uC77C 12"}) {
            EXPECT_EQ(prepared.layout(text, font, {})->size(), plain.layout(text, font, {})->size()) << text;
        }
    }
    TextSystem dropped;
    dropped.prepare_fonts(styles, "Ag");
}

}  // namespace
}  // namespace kelv

namespace kelv {
namespace {

// Japanese wraps between words, not inside a katakana word: at a width that holds
// "その他のユー" but not the whole, the line breaks before "ユーザー", and a katakana word
// longer than the width still breaks between its letters.
TEST(TextSystemTest, JapaneseWrapsBetweenWordsWhereTheLineHasRoomForABreak) {
    TextSystem system;
    const std::string text = "その他のユーザー";
    const std::string head = "その他のユー";
    const float fits_head = system.layout(head, FontSpec{}, TextOptions{})->size().width + 1;
    const auto wrapped = system.layout(text, FontSpec{}, TextOptions{.wrap_width = fits_head});
    ASSERT_EQ(wrapped->line_count(), 2);
    const size_t katakana_word = text.find("ユ");
    const Bounds caret = wrapped->caret_bounds(katakana_word);
    EXPECT_GT(caret.origin.y, 0) << "the word starts the second line";
    EXPECT_LT(caret.origin.x, 1);
    EXPECT_EQ(wrapped->index_for_position({0.5f, caret.origin.y + 2}), katakana_word) << "indices are the caller's";
    EXPECT_EQ(wrapped->index_for_position({1000, caret.origin.y + 2}), text.size());

    const auto long_word = system.layout("コンテンツインデックスセッティング", FontSpec{}, TextOptions{.wrap_width = 60});
    EXPECT_GT(long_word->line_count(), 1) << "a word wider than the line still breaks";

    const struct {
        const char* text;
        std::vector<size_t> points;
    } cases[] = {
        {"サイズ", {3, 6}},            // inside a katakana word
        {"フォルダのサイズ", {3, 6, 9, 18, 21}},
        {"すごーい", {6}},             // a long vowel mark after hiragana
        {"の他", {}},                 // kana and kanji may part
        {"Größe 2 KB", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextSystem::no_break_points(c.text), c.points) << c.text;
}

}  // namespace
}  // namespace kelv
