#include "core/shortcuts/shortcuts_file.h"

#include <gtest/gtest.h>

#include "core/actions/action_table.h"
#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string error_text(const std::expected<Shortcuts, json::JsonError>& result) {
    return result ? "no error" : result.error().text();
}

TEST(ShortcutsFile, ReadsProfilesOverridesAndBase) {
    EXPECT_EQ(json::from_json_slice<Shortcuts>("{}"), Shortcuts{});

    auto custom = json::from_json_slice<Shortcuts>(
        R"({"profile": "custom", "customBase": "windows", "extra": [1, {"x": 2}],
            "overrides": {"custom.back": "alt+up", "newTab": "cmd+y", "custom.back": "alt+b"}})");
    ASSERT_TRUE(custom) << error_text(custom);
    EXPECT_EQ(custom->profile, ShortcutProfile::custom);
    EXPECT_EQ(custom->customBase, ShortcutProfile::windows);
    ASSERT_EQ(custom->overrides.entries.size(), 2u); // the later custom.back replaced the first
    EXPECT_EQ(*custom->overrides.find("custom.back"), "alt+b");
    EXPECT_EQ(binding_for_action(*custom, ActionId::Back), split_shortcut_text("alt+b"));

    auto as_object = json::from_json_slice<Shortcuts>(R"({"profile": {"mac": null}, "customBase": null})");
    EXPECT_EQ(as_object->profile, ShortcutProfile::mac);
    EXPECT_EQ(as_object->customBase, std::nullopt);

    auto positional = json::from_json_slice<Shortcuts>(R"(["custom", {"custom.cut": ""}])");
    ASSERT_TRUE(positional) << error_text(positional);
    EXPECT_EQ(positional->customBase, std::nullopt);
    EXPECT_EQ(binding_for_action(*positional, ActionId::CutFiles), std::nullopt);
    EXPECT_EQ(binding_for_action(*positional, ActionId::Back), split_shortcut_text("cmd+["));
}

TEST(ShortcutsFile, BadValuesMakeTheWholeFileUnreadable) {
    struct Case {
        std::string_view text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {R"({"profile": "Windows"})", "unknown variant `Windows`, expected one of `mac`, `windows`, `custom`"},
        {R"({"profile": {"mac": 1}})", "invalid type: integer `1`"},
        {R"({"profile": {}})", "invalid value: map, expected map with a single key"},
        {R"({"profile": {"mac": null, "windows": null}})", "invalid value: map, expected map with a single key"},
        {R"({"profile": 1})", "invalid type: integer `1`, expected string or map"},
        {R"({"overrides": {"custom.back": 5}})", "invalid type: integer `5`, expected a string"},
        {R"({"overrides": []})", "invalid type"},
        {R"({"profile": "mac", "profile": "mac"})", "duplicate field `profile`"},
        {R"(["mac", {}, null, 1])", "invalid length 4, expected fewer elements in array"},
        {R"({"customBase": "Mac"})", "unknown variant `Mac`"},
    };
    for (const Case& c : cases) {
        auto from_text = json::from_json_slice<Shortcuts>(c.text);
        EXPECT_TRUE(error_text(from_text).starts_with(c.error_start)) << c.text << " -> " << error_text(from_text);
        auto value = json::parse_json_value(c.text);
        ASSERT_TRUE(value);
        EXPECT_FALSE(json::from_json_value<Shortcuts>(*value)) << c.text;
    }
    auto number = json::parse_json_value("7");
    EXPECT_TRUE(error_text(json::from_json_value<Shortcuts>(*number)).starts_with("invalid type: integer `7`"));
}

TEST(ShortcutsFile, WritesInDeclaredAndEntryOrder) {
    Shortcuts shortcuts{.profile = ShortcutProfile::custom, .customBase = std::nullopt};
    shortcuts.overrides.set("custom.search", "alt+d");
    shortcuts.overrides.set("custom.back", "alt+up");
    auto text = json::to_json_pretty(shortcuts);
    EXPECT_EQ(*text, R"({
  "profile": "custom",
  "overrides": {
    "custom.search": "alt+d",
    "custom.back": "alt+up"
  },
  "customBase": null
})");
    EXPECT_EQ(json::from_json_slice<Shortcuts>(*text), shortcuts);
    Shortcuts plain{.profile = ShortcutProfile::mac, .customBase = ShortcutProfile::windows};
    EXPECT_TRUE(json::to_json_pretty(plain)->find("\"overrides\": {},") != std::string::npos);
    EXPECT_EQ(json::from_json_slice<Shortcuts>(*json::to_json_pretty(plain)), plain);
}

class ShortcutsStore : public testing::TempFolderTest {};

TEST_F(ShortcutsStore, FallsBackToTheDefaultRecord) {
    auto path = shortcuts_file_path(temp.path());
    EXPECT_EQ(load_shortcuts_or_default(path), Shortcuts{});
    temp.write_file("explorer/shortcuts.json", R"({"profile": "Windows"})");
    EXPECT_EQ(load_shortcuts_or_default(path), Shortcuts{});
    Shortcuts mac{.profile = ShortcutProfile::mac};
    ASSERT_TRUE(write_json_file_atomic(path, mac));
    EXPECT_EQ(load_shortcuts_or_default(path), mac);
}

// A file an earlier version wrote, with an override under every name it
// stored, gives each action the key written under its name and leaves the
// rest to the base table.
TEST_F(ShortcutsStore, AnEarlierFileKeepsItsBindings) {
    temp.write_file("explorer/shortcuts.json", R"({"profile": "custom", "customBase": "windows", "overrides": {
        "custom.newWindow": "alt+1", "custom.newTab": "alt+2", "custom.closeTab": "alt+3", "custom.back": "alt+4",
        "custom.forward": "alt+5", "custom.up": "alt+6", "custom.address": "alt+7", "custom.search": "alt+8",
        "custom.refresh": "alt+9", "custom.open": "alt+0", "custom.preview": "alt+q", "custom.rename": "alt+w",
        "custom.cut": "alt+e", "custom.copy": "alt+r", "custom.paste": "alt+t", "custom.moveHere": "alt+y",
        "custom.selectAll": "alt+u", "custom.newFolder": "alt+i", "custom.trash": "",
        "custom.undoTrash": "alt+p", "custom.globalSearch": "alt+g"}})");
    const Shortcuts shortcuts = load_shortcuts_or_default(shortcuts_file_path(temp.path()));
    using A = ActionId;
    const std::pair<A, std::optional<std::string_view>> expected[] = {
        {A::NewWindow, "alt+1"}, {A::NewTab, "alt+2"},      {A::CloseTab, "alt+3"},     {A::Back, "alt+4"},
        {A::Forward, "alt+5"},   {A::Up, "alt+6"},          {A::FocusAddress, "alt+7"}, {A::FocusSearch, "alt+8"},
        {A::Reload, "alt+9"},    {A::Open, "alt+0"},        {A::QuickLook, "alt+q"},    {A::Rename, "alt+w"},
        {A::CutFiles, "alt+e"},  {A::CopyFiles, "alt+r"},   {A::PasteItems, "alt+t"},   {A::MoveHere, "alt+y"},
        {A::SelectAll, "alt+u"}, {A::NewFolder, "alt+i"},   {A::MoveToTrash, std::nullopt},
        {A::UndoTrash, "alt+p"}, {A::AddTags, "shift+cmd+t"}, {A::GlobalSearch, std::nullopt},
        {A::PasteIntoFolder, "alt+t"},
    };
    for (const auto& [action, text] : expected) {
        const std::optional<KeyCombination> bound = binding_for(shortcuts, action);
        EXPECT_EQ(bound ? std::optional<std::string>(format_key_combination(*bound)) : std::nullopt,
                  text ? std::optional<std::string>(*text) : std::nullopt)
            << shortcut_action_name(action);
        if (bound && action != A::PasteIntoFolder) EXPECT_EQ(action_for_combination(shortcuts, *bound), action);
    }
}

} // namespace
} // namespace vorna::core
