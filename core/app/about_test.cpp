#include "core/app/about.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(About, TextsPerLanguageAndBuild) {
    struct Case {
        UiLanguage language;
        std::string_view version_line;
        std::string_view title;
        std::string_view dev_label;
    };
    const Case cases[] = {
        {UiLanguage::Korean, "버전 1.4.2 (20260317)", "Vorna 정보", "개발 빌드"},
        {UiLanguage::English, "Version 1.4.2 (20260317)", "About Vorna", "Development build"},
        {UiLanguage::Japanese, "バージョン 1.4.2 (20260317)", "Vornaについて", "開発ビルド"},
        {UiLanguage::Spanish, "Versión 1.4.2 (20260317)", "Acerca de Vorna", "Compilación de desarrollo"},
        {UiLanguage::French, "Version 1.4.2 (20260317)", "À propos de Vorna", "Version de développement"},
        {UiLanguage::German, "Version 1.4.2 (20260317)", "Über Vorna", "Entwicklungs-Build"},
    };
    for (const Case& c : cases) {
        const AboutInfo development = about_info(c.language, "1.4.2", 20260317, true);
        EXPECT_EQ(development,
                  (AboutInfo{std::string(c.version_line), std::string(c.title), "Vorna", std::string(c.dev_label)}));
        const AboutInfo release = about_info(c.language, "1.4.2", 20260317, false);
        EXPECT_EQ(release.dev_label, std::nullopt);
        EXPECT_EQ(release.version_line, c.version_line);
    }
}

TEST(About, BuildNumbersAreWrittenWhole) {
    EXPECT_EQ(about_info(UiLanguage::English, "0.1.0", 0, false).version_line, "Version 0.1.0 (0)");
    EXPECT_EQ(about_info(UiLanguage::English, "2", UINT64_MAX, false).version_line, "Version 2 (18446744073709551615)");
    // A version text that looks like a placeholder is not filled again.
    EXPECT_EQ(about_info(UiLanguage::English, "{build}", 7, false).version_line, "Version {build} (7)");
}

} // namespace
} // namespace vorna::core
