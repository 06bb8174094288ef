#include "core/text/name_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna::core {
namespace {

TEST(NameDisplayForm, ShowsControlsAndBidiSteeringAsEscapesAndLeavesEverythingElse) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        // C0 controls, DEL and C1 controls.
        {std::string("nul\0end", 7), R"(nul\u{0}end)"},
        {"esc\x1b[31mred", R"(esc\u{1b}[31mred)"},
        {"line\nfeed\rreturn\ttab", R"(line\nfeed\rreturn\ttab)"},
        {"unit\x1f", R"(unit\u{1f})"},
        {"del\x7f", R"(del\u{7f})"},
        {"next\xc2\x85line \xc2\x9f", R"(next\u{85}line \u{9f})"},
        // Marks, embeddings, overrides and isolates of bidirectional text.
        {"invoice\u202Efdp.exe", R"(invoice\u{202e}fdp.exe)"},
        {"\u202A\u202B\u202C\u202D", R"(\u{202a}\u{202b}\u{202c}\u{202d})"},
        {"\u2066a\u2067b\u2068c\u2069", R"(\u{2066}a\u{2067}b\u{2068}c\u{2069})"},
        {"ltr\u200Ertl\u200F", R"(ltr\u{200e}rtl\u{200f})"},
        {"arabic\u061Cmark", R"(arabic\u{61c}mark)"},
        {"line\u2028para\u2029", R"(line\u{2028}para\u{2029})"},
        // What stays: ordinary names, Korean (composed and decomposed), emoji
        // sequences with their joiners, other scripts, a backslash, the neighbours
        // of the escaped ranges.
        {"report 2024.pdf", "report 2024.pdf"},
        {"보고서_최종.hwp", "보고서_최종.hwp"},
        {"\u1112\u1161\u11AB\u1100\u1173\u11AF.txt", "\u1112\u1161\u11AB\u1100\u1173\u11AF.txt"},
        {"👨‍👩‍👧 family 🇰🇷.png", "👨‍👩‍👧 family 🇰🇷.png"},
        {"مرحبا שלום", "مرحبا שלום"},
        {"C:\\path ~ é", "C:\\path ~ é"},
        {" \u00A0\u200D\u2029", " \u00A0\u200D\\u{2029}"},
        {"\u2029\u202F\u2065\u206A", "\\u{2029}\u202F\u2065\u206A"},
        {"", ""},
        // Bytes that are not UTF-8 show as U+FFFD, one for each byte.
        {"bad\xff\xfe.txt", "bad\uFFFD\uFFFD.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(name_display_form(c.name), c.shown) << c.shown;
}

// A failed item's line shows the name in its display form, and a value
// that looks like a placeholder stays as it is.
TEST(NameAndDetail, JoinsTheNameAndWhatHappenedAsTheLanguageWritesIt) {
    EXPECT_EQ(name_and_detail(UiLanguage::English, "a\nb", "{detail}"), "a\\nb: {detail}");
    EXPECT_EQ(name_and_detail(UiLanguage::French, "pipe", "Ce type de fichier ne peut pas être copié."),
              "pipe : Ce type de fichier ne peut pas être copié.");
    EXPECT_EQ(name_and_detail(UiLanguage::Japanese, "a.txt", "x"), "a.txt: x");
}

} // namespace
} // namespace vorna::core
