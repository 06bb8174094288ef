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
