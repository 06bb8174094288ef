#include "core/shortcuts/key_combination.h"

#include <gtest/gtest.h>

#include "core/shortcuts/key_names.h"

namespace vorna::core {
namespace {

KeyCombination combo(std::string key, bool ctrl, bool alt, bool shift, bool cmd) {
    return KeyCombination{std::move(key), ctrl, alt, shift, cmd};
}

TEST(KeyNames, TwoVocabularies) {
    struct Case {
        std::string_view name;
        bool global;
        bool named;
    };
    const Case cases[] = {
        {"a", true, false},      {"7", true, false},        {"F5", false, false},       {"f5", true, true},
        {"f01", true, true},     {"f+1", true, true},       {"f21", true, false},       {"f24", true, false},
        {"f25", false, false},   {"f0", false, false},      {"f-1", false, false},      {"f", true, false},
        {"enter", true, false},  {"escape", true, false},   {"backspace", true, false}, {"return", false, true},
        {"delete", false, true}, {"pageup", false, true},   {"pagedown", false, true},  {"forwarddelete", false, true},
        {"plus", false, true},   {"space", true, true},     {"up", true, true},         {"", false, false},
        {"[", false, false},     {"\xc3\xa9", false, false}, {" ", false, false},       {"ab", false, false},
        {"A", true, false},      {"Z", true, false},        {"bracketleft", true, false}, {"f24", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_shortcut_key_name(c.name), c.global) << c.name;
        EXPECT_EQ(is_named_shortcut_key(c.name), c.named) << c.name;
    }
}

TEST(KeyCombination, LenientParser) {
    struct Case {
        std::string_view text;
        std::optional<KeyCombination> expected;
    };
    const Case cases[] = {
        {"Ctrl + Shift + N", combo("n", true, false, true, false)},
        {"control+shift+n", combo("n", true, false, true, false)},
        {"cmd", combo("", false, false, false, true)},
        {"super", combo("", false, false, false, true)},
        {"shift+a", combo("a", false, false, true, false)},
        {"opt+option+x", combo("x", false, true, false, false)},
        {"command+meta+win+space", combo("space", false, false, false, true)},
        {"shift+cmd+n", combo("n", false, false, true, true)},
        {"super+bracketleft", combo("bracketleft", false, false, false, true)},
        {"super+[", std::nullopt},
        {"super+\xc3\xa9", std::nullopt},
        {"alt+forwarddelete", combo("forwarddelete", false, true, false, false)},
        {"control+f21", combo("f21", true, false, false, false)},
        {"a", std::nullopt},
        {"shift", std::nullopt},
        {"ctrl", std::nullopt},
        {"cmd+shift", std::nullopt},
        {"ctrl+a+b", std::nullopt},
        {"", std::nullopt},
        {"ctrl++a", std::nullopt},
        {"ctrl+a+", std::nullopt},
        {"+ctrl+a", std::nullopt},
        {"ctrl+bogus", std::nullopt},
        {"f5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_key_combination(c.text), c.expected) << c.text;
}

TEST(KeyCombination, StrictParser) {
    struct Case {
        std::string_view text;
        std::optional<KeyCombination> expected;
    };
    const Case cases[] = {
        {"cmd+shift+n", combo("n", false, false, true, true)},
        {"CMD+Shift+N", combo("n", false, false, true, true)},
        {"return", combo("return", false, false, false, false)},
        {"f2", combo("f2", false, false, false, false)},
        {"shift+f2", combo("f2", false, false, true, false)},
        {"cmd+plus", combo("plus", false, false, false, true)},
        {"ctrl+alt+shift+cmd+[", combo("[", true, true, true, true)},
        {"alt+cmd+v", combo("v", false, true, false, true)},
        {"shift+a", std::nullopt},
        {"a", std::nullopt},
        {"plus", std::nullopt},
        {"shift+plus", std::nullopt},
        {"option+x", std::nullopt},
        {"control+x", std::nullopt},
        {"cmd+cmd+x", std::nullopt},
        {"cmd+x+y", std::nullopt},
        {"cmd", std::nullopt},
        {"cmd+", std::nullopt},
        {"", std::nullopt},
        {"cmd+enter", std::nullopt},
        {"cmd+f21", std::nullopt},
        {"cmd+\xc3\xa9", std::nullopt},
        {"cmd+ x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_shortcut_text(c.text), c.expected) << c.text;
}

TEST(KeyCombination, TextFormsAndLabels) {
    struct Case {
        KeyCombination combination;
        std::string_view settings_text;
        std::string_view binding_text;
        std::string_view label;
    };
    const Case cases[] = {
        {combo("n", false, false, true, true), "shift+super+n", "shift+cmd+n", "Ctrl+Shift+N"},
        {combo("n", true, false, true, false), "control+shift+n", "ctrl+shift+n", "Ctrl+Shift+N"},
        {combo("left", false, true, false, false), "alt+left", "alt+left", "Alt+\u2190"},
        {combo("", true, true, true, true), "control+alt+shift+super", "ctrl+alt+shift+cmd", "Ctrl+Alt+Shift"},
        {combo("f5", false, false, false, false), "f5", "f5", "F5"},
        {combo("forwarddelete", false, false, false, true), "super+forwarddelete", "cmd+forwarddelete", "Ctrl+Delete"},
        {combo("pageup", false, false, false, false), "pageup", "pageup", "Page Up"},
        {combo("plus", false, false, false, true), "super+plus", "cmd+plus", "Ctrl++"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.combination.to_text(), c.settings_text);
        EXPECT_EQ(format_key_combination(c.combination), c.binding_text);
        EXPECT_EQ(shortcut_label(c.combination), c.label);
    }
    // Other languages name the keys as their keyboards do; arrows and
    // letters read alike.
    const struct {
        KeyCombination combination;
        UiLanguage language;
        std::string_view label;
    } named[] = {
        {combo("t", false, false, true, true), UiLanguage::German, "Strg+Umschalt+T"},
        {combo("t", false, false, true, true), UiLanguage::French, "Ctrl+Maj+T"},
        {combo("forwarddelete", false, false, false, false), UiLanguage::Spanish, "Supr"},
        {combo("return", false, false, false, false), UiLanguage::French, "Entrée"},
        {combo("space", false, false, false, false), UiLanguage::German, "Leertaste"},
        {combo("left", false, true, false, false), UiLanguage::German, "Alt+\u2190"},
        {combo("space", false, false, false, false), UiLanguage::Korean, "Space"},
        {combo("return", false, false, false, false), UiLanguage::Japanese, "Enter"},
    };
    for (const auto& c : named) EXPECT_EQ(shortcut_label(c.combination, c.language), c.label) << c.label;
}

// Combinations of letters, digits and named keys are written in both
// spellings and read back the same through the parser of each spelling.
TEST(KeyCombination, WrittenFormsReadBack) {
    const std::string_view binding_texts[] = {
        "cmd+n", "alt+left",  "cmd+shift+g",   "return",   "space",
        "f2",    "f5",    "alt+cmd+v", "cmd+delete", "forwarddelete", "cmd+plus", "ctrl+alt+shift+cmd+pagedown"};
    for (std::string_view text : binding_texts) {
        auto combination = split_shortcut_text(text);
        ASSERT_TRUE(combination) << text;
        EXPECT_EQ(split_shortcut_text(format_key_combination(*combination)), combination) << text;
        bool settings_form_allowed = combination->ctrl || combination->alt || combination->cmd;
        if (settings_form_allowed) {
            EXPECT_EQ(parse_key_combination(combination->to_text()), combination) << text;
        }
    }
    const std::string_view settings_texts[] = {
        "control+shift+n", "super", "shift+a", "alt+enter", "control+alt+shift+super+f24", "super+bracketright"};
    for (std::string_view text : settings_texts) {
        auto combination = parse_key_combination(text);
        ASSERT_TRUE(combination) << text;
        EXPECT_EQ(parse_key_combination(combination->to_text()), combination) << text;
        EXPECT_EQ(parse_key_combination(format_key_combination(*combination)), combination) << text;
    }
    // Punctuation keys of a binding have no settings spelling: "[" is no key name there.
    auto bracket = split_shortcut_text("cmd+[");
    ASSERT_TRUE(bracket);
    EXPECT_EQ(parse_key_combination(bracket->to_text()), std::nullopt);
}

} // namespace
} // namespace vorna::core
