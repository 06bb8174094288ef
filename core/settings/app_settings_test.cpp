#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::expected<Settings, json::JsonError> read(std::string_view text) {
    return json::from_json_slice<Settings>(text);
}

std::string error_of(std::string_view text) {
    auto settings = read(text);
    return settings ? "no error" : settings.error().text();
}

TEST(AppSettings, MissingMembersTakeDefaults) {
    auto empty = read("{}");
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_EQ(*empty, Settings{});
    EXPECT_EQ(empty->search_sites.size(), 2u);
    EXPECT_EQ(empty->search_sites[1].prefix, "gh");
    EXPECT_TRUE(empty->categories.commands && empty->categories.apps && empty->categories.folders);

    EXPECT_TRUE(read(R"({"search_sites": []})")->search_sites.empty());
    EXPECT_EQ(read(R"({"shortcut": null})")->shortcut, std::nullopt);
    auto categories = read(R"({"categories": {"apps": true, "files": false, "folders": true}})");
    EXPECT_EQ(categories->categories, (Categories{true, true, false, true}));
    EXPECT_EQ(read(R"({"language": "korean"})")->language, Language::korean);
    EXPECT_EQ(ui_language_of(Language::german), UiLanguage::German);
    EXPECT_EQ(ui_language_of(Language::system), std::nullopt);
    auto shortcut = read(R"({"browser_shortcut": "Super + Shift + B"})");
    EXPECT_EQ(shortcut->browser_shortcut, (KeyCombination{"b", false, false, true, true}));
}

TEST(AppSettings, BadDocumentsFailWhole) {
    struct Case {
        std::string_view text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {R"({"categories": {}})", "missing field `apps`"},
        {R"({"categories": {"apps": true, "folders": true}})", "missing field `files`"},
        {R"({"language": "Korean"})", "unknown variant `Korean`"},
        {R"({"theme": "dark", "theme": "light"})", "duplicate field `theme`"},
        {R"({"shortcut": "ctrl+a+b"})", "단축키를 읽을 수 없음: ctrl+a+b at line 1 column"},
        {R"({"content_shortcut": "a"})", "단축키를 읽을 수 없음: a at line"},
        {R"({"version": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"version": 4294967296})", "invalid value"},
        {R"({"search_sites": [{"prefix": "g", "name": "G"}]})", "missing field `url`"},
        {"null", "invalid type: null, expected struct Settings"},
        {"", "EOF while parsing"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(error_of(c.text).starts_with(c.error_start)) << c.text << " -> " << error_of(c.text);
}

TEST(AppSettings, WritesDeclaredOrderLeavingOutAbsentShortcuts) {
    Settings settings;
    settings.version = 1;
    settings.browser_shortcut = KeyCombination{"b", true, false, true, false};
    settings.categories.files = false;
    settings.search_sites = {{"w", "Wiki", "https://wiki.example/?q={query}"}};
    settings.theme = Theme::dark;
    auto text = json::to_json_pretty(settings);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({
  "version": 1,
  "shortcut_enabled": true,
  "content_shortcut_enabled": true,
  "browser_shortcut": "control+shift+b",
  "browser_shortcut_enabled": true,
  "categories": {
    "commands": true,
    "apps": true,
    "files": false,
    "folders": true
  },
  "search_sites": [
    {
      "prefix": "w",
      "name": "Wiki",
      "url": "https://wiki.example/?q={query}"
    }
  ],
  "language": "system",
  "theme": "dark"
})");
    EXPECT_EQ(read(*text), settings);

    settings.search_sites.clear();
    settings.shortcut = KeyCombination{"", false, false, false, true};
    settings.language = Language::japanese;
    EXPECT_TRUE(json::to_json_pretty(settings)->find("\"search_sites\": [],") != std::string::npos);
    EXPECT_EQ(read(*json::to_json_pretty(settings)), settings);
}

class AppSettingsFile : public testing::TempFolderTest {};

TEST_F(AppSettingsFile, LoadsThroughTheStore) {
    auto path = temp / "settings.json";
    EXPECT_EQ(load_json_file<Settings>(path).value(), std::nullopt);
    Settings settings;
    settings.shortcut = KeyCombination{"space", false, true, false, false};
    ASSERT_TRUE(write_json_file_atomic(path, settings));
    EXPECT_EQ(load_json_file<Settings>(path).value(), settings);
    temp.write_file("settings.json", R"({"language": "klingon"})");
    EXPECT_FALSE(load_json_file<Settings>(path));
}

} // namespace
} // namespace vorna::core
