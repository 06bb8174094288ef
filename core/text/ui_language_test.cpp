#include "core/text/ui_language.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(LanguageFromCode, ReadsTheLanguagePartOfLocaleCodes) {
    const struct {
        std::string_view code;
        UiLanguage expected;
    } cases[] = {
        {"ko_KR.UTF-8", UiLanguage::Korean},
        {"KO", UiLanguage::Korean},
        {"\u212Ao", UiLanguage::Korean}, // Kelvin sign lower-cases to k
        {"ja-JP", UiLanguage::Japanese},
        {"es-419", UiLanguage::Spanish},
        {"fr_CA", UiLanguage::French},
        {"de", UiLanguage::German},
        {"en_US", UiLanguage::English},
        {"zh_CN", UiLanguage::English},
        {"pt-BR", UiLanguage::English},
        {"kor", UiLanguage::English},
        {"C", UiLanguage::English},
        {"", UiLanguage::English},
        {"de@euro", UiLanguage::English}, // no separator: the whole code is compared
        {"-ko", UiLanguage::English},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(language_from_code(c.code), c.expected) << c.code;
    }
}

} // namespace
} // namespace vorna::core
