#include "core/stores/tag_names.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

TEST(TagNames, CleaningJoinsTheNonBlankLinesTrimmed) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  work \r\n\n\t home  ", "work home"},
        {"two  spaces", "two  spaces"},
        {"\r\n \n\r\u3000", ""},
        {"\u00a0padded\u2003", "padded"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_tag_name(c.typed), c.stored) << c.typed;
}

TEST(TagNames, TheTwoSamenessesDifferOnSpacesAndColors) {
    const struct {
        const char* a;
        const char* b;
        bool differ;
        bool same;
    } cases[] = {
        {"My Tag", "mytag", false, false},
        {"red", "빨간색", true, true},
        {"Blue", "  BLUE ", false, true},
        {"Blue", "Bleu", true, false},
        {"Café", "cafe", false, true},
        {"Grey", "Gray", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tag_names_differ(c.a, c.b), c.differ) << c.a << " / " << c.b;
        EXPECT_EQ(same_tag(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(TagNames, ColorTagsInEitherLanguage) {
    const struct {
        const char* name;
        std::optional<ColorLabel> label;
    } cases[] = {
        {"Gray", ColorLabel::Gray},   {"Grey", std::nullopt},          {" red ", ColorLabel::Red},
        {"RED", ColorLabel::Red},     {"빨간색", ColorLabel::Red},     {"빨간 색", std::nullopt},
        {"Rouge", std::nullopt},      {"\u3000orange\u3000", ColorLabel::Orange},
        {"Ｒed", std::nullopt},       {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_color_label(c.name), c.label) << c.name;

    EXPECT_EQ(color_label_text(UiLanguage::French, "purple"), "Violet");
    EXPECT_EQ(color_label_text(UiLanguage::German, "초록색"), "Grün");
    EXPECT_EQ(color_label_text(UiLanguage::Japanese, "urgent"), std::nullopt);

    EXPECT_EQ(canonical_color_tag(" ORANGE"), "주황색");
    EXPECT_EQ(canonical_color_tag("빨간색"), "빨간색");
    EXPECT_EQ(canonical_color_tag(" urgent "), " urgent ");
}

TEST(TagNames, VariantsAreTheNameThenTheColorsNames) {
    EXPECT_EQ(tag_name_variants("Red"), (Strings{"Red", "빨간색"}));
    EXPECT_EQ(tag_name_variants("red"), (Strings{"red", "Red", "빨간색"}));
    EXPECT_EQ(tag_name_variants("파란색"), (Strings{"파란색", "Blue", "파란색"}));
    EXPECT_EQ(tag_name_variants("urgent"), Strings{"urgent"});
}

} // namespace
} // namespace vorna::core
