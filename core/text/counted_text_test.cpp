#include "core/text/counted_text.h"

#include "core/text/localized_message.h"
#include "core/text/text_count.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <string>

namespace vorna::core {
namespace {

using enum UiLanguage;

constexpr std::array all_languages = {Korean, English, Japanese, Spanish, French, German};

TEST(CountedText, EachLanguageSaysItsCountsInItsOwnForms) {
    struct Case {
        TextId id;
        std::array<std::string_view, 6> at_0, at_1, at_2;
    };
    const Case cases[] = {
        {text::item_count,
         {"항목 0개", "0 items", "0項目", "0 elementos", "0 élément", "0 Objekte"},
         {"항목 1개", "1 item", "1項目", "1 elemento", "1 élément", "1 Objekt"},
         {"항목 2개", "2 items", "2項目", "2 elementos", "2 éléments", "2 Objekte"}},
        {text::result_count,
         {"결과 0개", "0 results", "0件の結果", "0 resultados", "0 résultat", "0 Ergebnisse"},
         {"결과 1개", "1 result", "1件の結果", "1 resultado", "1 résultat", "1 Ergebnis"},
         {"결과 2개", "2 results", "2件の結果", "2 resultados", "2 résultats", "2 Ergebnisse"}},
        {text::selected_count,
         {"0개 선택", "0 selected", "0項目を選択", "0 seleccionados", "0 sélectionné", "0 ausgewählt"},
         {"1개 선택", "1 selected", "1項目を選択", "1 seleccionado", "1 sélectionné", "1 ausgewählt"},
         {"2개 선택", "2 selected", "2項目を選択", "2 seleccionados", "2 sélectionnés", "2 ausgewählt"}},
    };
    for (const Case& c : cases) {
        for (std::size_t lang = 0; lang < all_languages.size(); ++lang) {
            const UiLanguage language = all_languages[lang];
            EXPECT_EQ(LocalizedMessage(c.id).with_n(0).render(language), c.at_0[lang]) << c.id << " lang " << lang;
            EXPECT_EQ(LocalizedMessage(c.id).with_n(1).render(language), c.at_1[lang]) << c.id << " lang " << lang;
            EXPECT_EQ(LocalizedMessage(c.id).with_n(2).render(language), c.at_2[lang]) << c.id << " lang " << lang;
            // Five takes the form of two in every language.
            std::string five(c.at_2[lang]);
            five.replace(five.find('2'), 1, "5");
            EXPECT_EQ(LocalizedMessage(c.id).with_n(5).render(language), five) << c.id << " lang " << lang;
        }
    }
}

TEST(CountedText, TheCountIsReadFromItsOwnPlaceholderThroughGroupingMarks) {
    EXPECT_EQ(fill_text(English, text::index_indexed_files, {{"files", "1"}}), "Indexed · 1 file");
    EXPECT_EQ(fill_text(English, text::index_indexed_files, {{"files", "1,001"}}), "Indexed · 1,001 files");
    EXPECT_EQ(fill_text(French, text::index_indexed_files, {{"files", "1\u202f001"}}), "Indexé · 1\u202f001 fichiers");
    // Another placeholder holding 1 does not make the text singular.
    EXPECT_EQ(LocalizedMessage(text::undo_counts).with_number("restored", 3).with_number("remaining", 1)
                  .render(English),
              "3 items were undone and 1 remain. You can try again.");
    EXPECT_EQ(fill_text(English, text::item_count, {{"n", "one"}}), "one items");
    EXPECT_EQ(fill_text(English, text::item_count, {}), "{n} items");
}

// Every text that puts a plural noun after its count has a singular form,
// unless its count is never one.
TEST(CountedText, EveryCountedNounHasItsSingularForm) {
    const std::set<TextId> never_one = {
        text::first_results_only,    text::quick_look_first_items, // a fixed limit
        text::many_names_taken,                                    // two or more names
        text::moving_items,          text::copying_items,          // one item has texts of its own
        text::workspace_arrangement,                               // two counts in one text
    };
    const std::regex counted_noun(R"(\{(n|copied|files|restored|total|panes|tabs)\} (?:[a-z]+ )?[a-z]{3,}s\b)");
    for (TextId id = 0; id < text_count; ++id) {
        const std::string english(ui_text(English, id));
        std::smatch found;
        if (!std::regex_search(english, found, counted_noun) || never_one.contains(id)) continue;
        // Filled with 1, the text takes its singular form, not the plural one.
        const std::string count = found[1].str();
        EXPECT_NE(fill_text(English, id, {{count, "1"}}), fill_placeholders(english, {{count, "1"}}))
            << "id " << id << ": " << english;
    }
}

TEST(CountedText, TheRulesOfTheSixLanguages) {
    for (const std::uint64_t count : {0, 1, 2, 5, 11, 21, 101}) {
        EXPECT_EQ(plural_form(Korean, count), PluralForm::Other);
        EXPECT_EQ(plural_form(Japanese, count), PluralForm::Other);
        for (const UiLanguage language : {English, Spanish, German}) {
            EXPECT_EQ(plural_form(language, count), count == 1 ? PluralForm::One : PluralForm::Other);
        }
        EXPECT_EQ(plural_form(French, count), count <= 1 ? PluralForm::One : PluralForm::Other);
    }
}

} // namespace
} // namespace vorna::core
