#include "core/shortcuts/shortcut_model.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using A = ShortcutAction;

std::optional<KeyCombination> binding(const Shortcuts& s, A action) {
    return binding_for_action(s, action);
}
KeyCombination keys(std::string_view text) {
    return *split_shortcut_text(text);
}

TEST(ShortcutActions, NamesMatchExactly) {
    for (std::uint8_t code = 0; code <= 24; ++code) {
        auto action = static_cast<A>(code);
        EXPECT_EQ(shortcut_action_from_name(shortcut_action_name(action)), action);
    }
    EXPECT_EQ(shortcut_action_from_name("addTags"), A::addTags);
    EXPECT_EQ(shortcut_action_from_name("checkUpdates"), A::checkUpdates);
    EXPECT_EQ(shortcut_action_from_name("newwindow"), A::none);
    EXPECT_EQ(shortcut_action_from_name(""), A::none);
    EXPECT_EQ(shortcut_profile_display_name(ShortcutProfile::custom), "Custom");
    EXPECT_EQ(shortcut_profile_from_name("Windows"), std::nullopt);
}

// Both built-in tables: every text parses, and every bound key finds its own
// action again except where an earlier action holds the same key.
TEST(ShortcutModel, BuiltInTables) {
    for (auto profile : {ShortcutProfile::mac, ShortcutProfile::windows}) {
        Shortcuts shortcuts{.profile = profile};
        for (std::uint8_t code = 0; code < bindable_action_count; ++code) {
            auto action = static_cast<A>(code);
            auto text = default_binding_text(profile, action);
            auto bound = binding(shortcuts, action);
            ASSERT_EQ(text.has_value(), bound.has_value()) << code;
            if (!bound) continue;
            EXPECT_EQ(split_shortcut_text(format_key_combination(*bound)), bound) << code;
            auto found = action_for_combination(shortcuts, *bound);
            EXPECT_LE(static_cast<int>(found), static_cast<int>(action));
        }
    }
    Shortcuts mac{.profile = ShortcutProfile::mac};
    EXPECT_EQ(binding(mac, A::cut), std::nullopt);
    EXPECT_EQ(binding(mac, A::refresh), std::nullopt);
    EXPECT_EQ(action_for_combination(mac, keys("cmd+x")), A::none);
    EXPECT_EQ(action_for_combination(mac, KeyCombination{"v", false, true, false, true}), A::moveHere);
    EXPECT_EQ(action_for_combination(mac, keys("return")), A::rename);
    Shortcuts windows;
    EXPECT_EQ(binding(windows, A::moveHere), std::nullopt);
    EXPECT_EQ(action_for_combination(windows, keys("return")), A::open);
    EXPECT_EQ(action_for_combination(windows, keys("forwarddelete")), A::trash);
    EXPECT_EQ(binding(windows, A::globalSearch), std::nullopt);
}

TEST(ShortcutModel, CustomProfile) {
    struct Case {
        std::string_view name;
        std::optional<ShortcutProfile> base;
        std::vector<std::pair<std::string, std::string>> overrides;
        A action;
        std::optional<std::string_view> expected; // binding text, none for no key
    };
    const Case cases[] = {
        {"no base means mac", std::nullopt, {}, A::back, "cmd+["},
        {"mac has no refresh", std::nullopt, {}, A::refresh, std::nullopt},
        {"mac has no cut", std::nullopt, {}, A::cut, std::nullopt},
        {"custom base reads as mac", ShortcutProfile::custom, {}, A::back, "cmd+["},
        {"windows base", ShortcutProfile::windows, {}, A::refresh, "f5"},
        {"override wins", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::back, "alt+up"},
        {"taken default is dropped", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::up, std::nullopt},
        {"others keep defaults", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::forward, "alt+right"},
        {"search takes alt+d", ShortcutProfile::windows, {{"custom.search", "alt+d"}}, A::search, "alt+d"},
        {"address loses alt+d", ShortcutProfile::windows, {{"custom.search", "alt+d"}}, A::address, std::nullopt},
        {"empty override unbinds", ShortcutProfile::windows, {{"custom.cut", ""}}, A::cut, std::nullopt},
        {"invalid override unbinds", ShortcutProfile::windows, {{"custom.cut", "control+x"}}, A::cut, std::nullopt},
        {"invalid override takes nothing", ShortcutProfile::windows, {{"custom.cut", "nonsense"}}, A::copy, "cmd+c"},
        {"key without prefix is unused", ShortcutProfile::windows, {{"newTab", "cmd+y"}}, A::newTab, "cmd+t"},
    };
    for (const Case& c : cases) {
        Shortcuts shortcuts{.profile = ShortcutProfile::custom, .customBase = c.base};
        for (const auto& [key, value] : c.overrides)
            shortcuts.overrides.set(key, value);
        auto bound = binding(shortcuts, c.action);
        if (c.expected) {
            ASSERT_TRUE(bound) << c.name;
            EXPECT_EQ(format_key_combination(*bound), *c.expected) << c.name;
        } else {
            EXPECT_EQ(bound, std::nullopt) << c.name;
        }
    }
}

TEST(ShortcutModel, ProfileIgnoresOverridesUnlessCustom) {
    Shortcuts mac{.profile = ShortcutProfile::mac};
    mac.overrides.set("custom.back", "alt+up");
    EXPECT_EQ(binding(mac, A::back), keys("cmd+["));

    Shortcuts custom{.profile = ShortcutProfile::custom, .customBase = ShortcutProfile::windows};
    custom.overrides.set("custom.back", "alt+up");
    EXPECT_EQ(action_for_combination(custom, keys("alt+up")), A::back);
    custom.overrides.set("custom.back", "alt+b"); // a repeated key replaces the value in place
    EXPECT_EQ(custom.overrides.entries.size(), 1u);
    EXPECT_EQ(action_for_combination(custom, keys("alt+up")), A::up);
}

// An action's key follows its stored shortcut, or the row it takes its key
// from; the fixed keys hold on every profile, and only two while a name is edited.
TEST(ShortcutModel, ActionKeysAndFixedKeys) {
    Shortcuts windows;
    Shortcuts mac{.profile = ShortcutProfile::mac};
    Shortcuts custom{.profile = ShortcutProfile::custom};
    custom.overrides.set("custom.paste", "alt+p");
    EXPECT_EQ(binding_for(windows, ActionId::PasteIntoFolder), keys("cmd+v"));
    EXPECT_EQ(binding_for(custom, ActionId::PasteIntoFolder), keys("alt+p"));
    EXPECT_EQ(binding_for(mac, ActionId::CutFiles), std::nullopt);
    EXPECT_EQ(binding_for(windows, ActionId::Hide), std::nullopt);
    EXPECT_EQ(binding_for(windows, ActionId::About), std::nullopt);

    struct Case {
        KeyCombination pressed;
        std::optional<ActionId> found;
        std::optional<ActionId> while_renaming;
    };
    const Case cases[] = {
        {{.key = "f2"}, ActionId::Rename, std::nullopt},
        {{.key = "f2", .shift = true}, std::nullopt, std::nullopt},
        {{.key = "r", .cmd = true}, ActionId::Reload, ActionId::Reload},
        {{.key = "r", .shift = true, .cmd = true}, std::nullopt, std::nullopt},
        {{.key = ".", .shift = true, .cmd = true}, ActionId::ToggleHidden, ActionId::ToggleHidden},
        {{.key = "l", .alt = true, .cmd = true}, ActionId::ToggleSidebar, std::nullopt},
        {{.key = "menu"}, ActionId::ShowContextMenu, std::nullopt},
        {{.key = "f10", .shift = true}, ActionId::ShowContextMenu, std::nullopt},
        {{.key = "f10"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed_key_action(c.pressed, false), c.found) << format_key_combination(c.pressed);
        EXPECT_EQ(fixed_key_action(c.pressed, true), c.while_renaming) << format_key_combination(c.pressed);
    }
}

} // namespace
} // namespace vorna::core
