#include "core/shortcuts/shortcut_model.h"

#include <gtest/gtest.h>

#include "core/actions/action_table.h"

namespace vorna::core {
namespace {

using A = ActionId;

std::optional<KeyCombination> binding(const Shortcuts& s, A action) {
    return binding_for_action(s, action);
}
KeyCombination keys(std::string_view text) {
    return *split_shortcut_text(text);
}

// The names shortcuts.json and the menu bar's commands store, each with its
// action: they stay as earlier versions wrote them, whatever the rows' order.
TEST(ShortcutActions, StoredNamesKeepTheirActions) {
    const std::pair<std::string_view, A> stored[] = {
        {"newWindow", A::NewWindow},   {"newTab", A::NewTab},       {"closeTab", A::CloseTab},
        {"back", A::Back},             {"forward", A::Forward},     {"up", A::Up},
        {"address", A::FocusAddress},  {"search", A::FocusSearch},  {"refresh", A::Reload},
        {"open", A::Open},             {"preview", A::QuickLook},   {"rename", A::Rename},
        {"cut", A::CutFiles},          {"copy", A::CopyFiles},      {"paste", A::PasteItems},
        {"moveHere", A::MoveHere},     {"selectAll", A::SelectAll}, {"newFolder", A::NewFolder},
        {"trash", A::MoveToTrash},     {"undoTrash", A::UndoTrash}, {"addTags", A::AddTags},
        {"globalSearch", A::GlobalSearch}, {"about", A::About},     {"settings", A::Settings},
        {"checkUpdates", A::CheckUpdates},
    };
    for (const auto& [name, action] : stored) {
        EXPECT_EQ(shortcut_action_from_name(name), action) << name;
        EXPECT_EQ(shortcut_action_name(action), name);
    }
    EXPECT_EQ(shortcut_action_from_name("newwindow"), std::nullopt);
    EXPECT_EQ(shortcut_action_from_name(""), std::nullopt);
    EXPECT_EQ(shortcut_action_name(A::GetInfo), "");
    EXPECT_EQ(shortcut_profile_display_name(ShortcutProfile::custom), "Custom");
    EXPECT_EQ(shortcut_profile_from_name("Windows"), std::nullopt);
}

// Both built-in tables: every text parses, and every bound key finds its own
// action again: no two actions share a built-in key.
TEST(ShortcutModel, BuiltInTables) {
    for (auto profile : {ShortcutProfile::mac, ShortcutProfile::windows}) {
        Shortcuts shortcuts{.profile = profile};
        for (const ActionRow& row : action_rows()) {
            auto text = default_binding_text(profile, row.id);
            auto bound = binding(shortcuts, row.id);
            ASSERT_EQ(text.has_value(), bound.has_value()) << row.key_name;
            if (!bound) continue;
            EXPECT_EQ(split_shortcut_text(format_key_combination(*bound)), bound) << row.key_name;
            EXPECT_EQ(action_for_combination(shortcuts, *bound), row.id) << row.key_name;
        }
    }
    Shortcuts mac{.profile = ShortcutProfile::mac};
    EXPECT_EQ(binding(mac, A::CutFiles), std::nullopt);
    EXPECT_EQ(binding(mac, A::Reload), std::nullopt);
    EXPECT_EQ(action_for_combination(mac, keys("cmd+x")), std::nullopt);
    EXPECT_EQ(action_for_combination(mac, KeyCombination{"v", false, true, false, true}), A::MoveHere);
    EXPECT_EQ(action_for_combination(mac, keys("return")), A::Rename);
    Shortcuts windows;
    EXPECT_EQ(binding(windows, A::MoveHere), std::nullopt);
    EXPECT_EQ(action_for_combination(windows, keys("return")), A::Open);
    EXPECT_EQ(action_for_combination(windows, keys("forwarddelete")), A::MoveToTrash);
    EXPECT_EQ(binding(windows, A::GlobalSearch), std::nullopt);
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
        {"no base means mac", std::nullopt, {}, A::Back, "cmd+["},
        {"mac has no refresh", std::nullopt, {}, A::Reload, std::nullopt},
        {"mac has no cut", std::nullopt, {}, A::CutFiles, std::nullopt},
        {"custom base reads as mac", ShortcutProfile::custom, {}, A::Back, "cmd+["},
        {"windows base", ShortcutProfile::windows, {}, A::Reload, "f5"},
        {"override wins", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::Back, "alt+up"},
        {"taken default is dropped", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::Up, std::nullopt},
        {"others keep defaults", ShortcutProfile::windows, {{"custom.back", "alt+up"}}, A::Forward, "alt+right"},
        {"search takes alt+d", ShortcutProfile::windows, {{"custom.search", "alt+d"}}, A::FocusSearch, "alt+d"},
        {"address loses alt+d", ShortcutProfile::windows, {{"custom.search", "alt+d"}}, A::FocusAddress, std::nullopt},
        {"empty override unbinds", ShortcutProfile::windows, {{"custom.cut", ""}}, A::CutFiles, std::nullopt},
        {"invalid override unbinds", ShortcutProfile::windows, {{"custom.cut", "control+x"}}, A::CutFiles, std::nullopt},
        {"invalid override takes nothing", ShortcutProfile::windows, {{"custom.cut", "nonsense"}}, A::CopyFiles, "cmd+c"},
        {"key without prefix is unused", ShortcutProfile::windows, {{"newTab", "cmd+y"}}, A::NewTab, "cmd+t"},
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
    EXPECT_EQ(binding(mac, A::Back), keys("cmd+["));

    Shortcuts custom{.profile = ShortcutProfile::custom, .customBase = ShortcutProfile::windows};
    custom.overrides.set("custom.back", "alt+up");
    EXPECT_EQ(action_for_combination(custom, keys("alt+up")), A::Back);
    custom.overrides.set("custom.back", "alt+b"); // a repeated key replaces the value in place
    EXPECT_EQ(custom.overrides.entries.size(), 1u);
    EXPECT_EQ(action_for_combination(custom, keys("alt+up")), A::Up);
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

    // Control+R and Control+Shift+period hold whatever else is held; the
    // others are their keys with exactly their modifiers, and F2 only bare
    // (`unshown`: Super or Function held too).
    struct Case {
        KeyCombination pressed;
        std::optional<ActionId> found;
        std::optional<ActionId> while_renaming;
        bool unshown = false;
    };
    const Case cases[] = {
        {{.key = "f2"}, ActionId::Rename, std::nullopt},
        {{.key = "f2", .shift = true}, std::nullopt, std::nullopt},
        {{.key = "f2"}, std::nullopt, std::nullopt, true},
        {{.key = "r", .cmd = true}, ActionId::Reload, ActionId::Reload},
        {{.key = "r", .shift = true, .cmd = true}, ActionId::Reload, ActionId::Reload},
        {{.key = "r", .alt = true, .cmd = true}, ActionId::Reload, ActionId::Reload},
        {{.key = "r", .cmd = true}, ActionId::Reload, ActionId::Reload, true},
        {{.key = "r", .alt = true}, std::nullopt, std::nullopt},
        {{.key = ".", .shift = true, .cmd = true}, ActionId::ToggleHidden, ActionId::ToggleHidden},
        {{.key = ".", .alt = true, .shift = true, .cmd = true}, ActionId::ToggleHidden, ActionId::ToggleHidden},
        {{.key = ".", .cmd = true}, std::nullopt, std::nullopt},
        {{.key = "l", .alt = true, .cmd = true}, ActionId::ToggleSidebar, std::nullopt},
        {{.key = "l", .alt = true, .shift = true, .cmd = true}, std::nullopt, std::nullopt},
        {{.key = "menu"}, ActionId::ShowContextMenu, std::nullopt},
        {{.key = "f10", .shift = true}, ActionId::ShowContextMenu, std::nullopt},
        {{.key = "f10"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string shown = format_key_combination(c.pressed) + (c.unshown ? " with Super" : "");
        EXPECT_EQ(fixed_key_action(c.pressed, false, c.unshown), c.found) << shown;
        EXPECT_EQ(fixed_key_action(c.pressed, true, c.unshown), c.while_renaming) << shown;
    }
}

} // namespace
} // namespace vorna::core
