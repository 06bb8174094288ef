#include "core/settings/global_shortcut.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

json::JsonValue parse(std::string_view text) {
    return *json::parse_json_value(text);
}

TEST(GlobalShortcut, ReadsAndWritesTheRecord) {
    struct Case {
        std::string_view text;
        std::optional<GlobalShortcut> expected; // none: an error
    };
    const KeyCombination alt_space{"space", false, true, false, false};
    const Case cases[] = {
        {R"({"enabled": false})", GlobalShortcut{std::nullopt, false}},
        {R"({"shortcut": null, "enabled": true})", GlobalShortcut{std::nullopt, true}},
        {R"({"shortcut": "Alt+Space", "enabled": true})", GlobalShortcut{alt_space, true}},
        {R"(["alt+space", true])", GlobalShortcut{alt_space, true}},
        {R"(["alt+space"])", std::nullopt},
        {R"({"shortcut": "alt+space"})", std::nullopt},
        {R"({"shortcut": "space", "enabled": true})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto read = json::from_json_value<GlobalShortcut>(parse(c.text));
        if (c.expected) {
            ASSERT_TRUE(read) << c.text << " -> " << read.error().text();
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_FALSE(read) << c.text;
        }
    }
    EXPECT_EQ(json::from_json_value<GlobalShortcut>(parse(R"({"shortcut": "space", "enabled": true})")).error().text(),
              "단축키를 읽을 수 없음: space");
    EXPECT_EQ(*json::to_json_pretty(GlobalShortcut{std::nullopt, true}), "{\n  \"enabled\": true\n}");
    GlobalShortcut both{KeyCombination{"k", true, false, true, true}, false};
    EXPECT_EQ(*json::to_json_compact(both), R"({"shortcut":"control+shift+super+k","enabled":false})");
    EXPECT_EQ(json::from_json_slice<GlobalShortcut>(*json::to_json_compact(both)), both);
}

TEST(GlobalShortcut, OptionalShortcutValue) {
    EXPECT_EQ(read_optional_shortcut_value(parse("null")).value(), std::nullopt);
    EXPECT_EQ(read_optional_shortcut_value(parse(R"("control+k")")).value(),
              (KeyCombination{"k", true, false, false, false}));
    EXPECT_EQ(read_optional_shortcut_value(parse(R"(" Ctrl + Nope ")")).error().text(),
              "단축키를 읽을 수 없음:  Ctrl + Nope ");
    EXPECT_EQ(read_optional_shortcut_value(parse("5")).error().text(), "invalid type: integer `5`, expected a string");
}

} // namespace
} // namespace vorna::core
