#include "core/app/start_settings.h"

#include <gtest/gtest.h>

#include "core/settings/app_settings.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::TempFolderTest;

class StartSettings : public TempFolderTest {
  protected:
    // The data folder with settings.json holding `text`, or with none.
    std::filesystem::path data_folder(std::optional<std::string_view> text) {
        if (text) temp.write_file("settings.json", *text);
        return temp.path();
    }
};

TEST_F(StartSettings, LanguageFromOverrideSettingsAndLocale) {
    using enum UiLanguage;
    using Opt = std::optional<std::string_view>;
    struct Case {
        Opt settings; // settings.json text; none: no file
        Opt override_code;
        Opt locale;
        UiLanguage expected;
    };
    const Case cases[] = {
        {R"({"language": "korean"})", "en", "de_DE.UTF-8", English},
        {R"({"language": "korean"})", "EN", std::nullopt, Korean}, // overrides are exact lower-case codes
        {R"({"language": "japanese"})", "en_US", "fr_FR", Japanese},
        {R"({"language": "german"})", "", std::nullopt, German},
        {R"({"language": "spanish"})", "e", std::nullopt, Spanish},
        {R"({"language": "french"})", std::nullopt, "ko_KR", French},
        {R"({"language": "english"})", "xx", std::nullopt, English},
        {std::nullopt, "de", std::nullopt, German},
        {std::nullopt, "ja", std::nullopt, Japanese},
        {std::nullopt, "es", std::nullopt, Spanish},
        {std::nullopt, "fr", std::nullopt, French},
        {std::nullopt, "ko", "en_US", Korean},
        {std::nullopt, std::nullopt, "de_DE.UTF-8", German},
        {std::nullopt, std::nullopt, "C", English},
        {std::nullopt, std::nullopt, "ja-JP", Japanese},
        {std::nullopt, std::nullopt, std::nullopt, Korean},
        {R"({"language": "system"})", std::nullopt, "es_ES", Spanish},
        {"{not json", std::nullopt, "fr_FR.UTF-8", French}, // unreadable settings follow the system
        {R"({"language": "Korean"})", std::nullopt, std::nullopt, Korean},
        {R"({"language": "Korean"})", std::nullopt, "de", German},
    };
    for (const Case& c : cases) {
        vorna::testing::TempFolder folder;
        if (c.settings) folder.write_file("settings.json", *c.settings);
        EXPECT_EQ(ui_language_from_settings(folder.path(), c.override_code, c.locale), c.expected)
            << c.settings.value_or("(no file)") << " override " << c.override_code.value_or("(none)") << " locale "
            << c.locale.value_or("(none)");
    }
    // Without a data folder the settings are the defaults.
    EXPECT_EQ(ui_language_from_settings(std::nullopt, std::nullopt, "ja_JP"), Japanese);
    EXPECT_EQ(ui_language_from_settings(std::nullopt, std::nullopt, std::nullopt), Korean);
    EXPECT_EQ(Settings{.language = Language::german}.resolve_language("fr", std::nullopt), French);
}

TEST_F(StartSettings, ThemeFromOverrideAndSettings) {
    using enum StartTheme;
    using Opt = std::optional<std::string_view>;
    struct Case {
        Opt settings;
        Opt override_theme;
        StartTheme expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, follow_desktop},
        {std::nullopt, "Dark", follow_desktop},
        {std::nullopt, "dark", dark},
        {std::nullopt, "light", light},
        {std::nullopt, " dark", follow_desktop},
        {R"({"theme": "dark"})", std::nullopt, dark},
        {R"({"theme": "light"})", std::nullopt, light},
        {R"({"theme": "system"})", std::nullopt, follow_desktop},
        {R"({"theme": "light"})", "dark", dark},
        {R"({"theme": "dark"})", "light", light},
        {R"({"theme": "dark"})", "system", dark},
        {"[1, 2", std::nullopt, follow_desktop},
        {R"({"theme": "dark", "theme": "dark"})", std::nullopt, follow_desktop}, // a repeated member does not read
    };
    for (const Case& c : cases) {
        vorna::testing::TempFolder folder;
        if (c.settings) folder.write_file("settings.json", *c.settings);
        EXPECT_EQ(theme_from_settings(folder.path(), c.override_theme), c.expected)
            << c.settings.value_or("(no file)") << " override " << c.override_theme.value_or("(none)");
    }
    EXPECT_EQ(theme_from_settings(std::nullopt, std::nullopt), follow_desktop);
    // settings.json is read from the data folder itself.
    EXPECT_EQ(theme_from_settings(data_folder(R"({"theme": "light"})"), std::nullopt), light);
}

} // namespace
} // namespace vorna::core
