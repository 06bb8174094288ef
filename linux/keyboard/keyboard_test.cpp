#include "linux/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kelv::linux_platform {
namespace {

// A small keymap with three layouts (US, Russian, French) over the keys the
// cases below press. Modifiers are set directly through the state's mask, as
// the X server and the compositor do.
constexpr const char* keymap_text = R"keymap(xkb_keymap {
xkb_keycodes "test" {
    minimum = 8; maximum = 255;
    <ESC> = 9; <AE01> = 10; <AE02> = 11; <AE03> = 12; <AE08> = 17;
    <BKSP> = 22; <TAB> = 23; <AD01> = 24; <RTRN> = 36; <LCTL> = 37; <AC01> = 38;
    <LFSH> = 50; <AB08> = 59; <AB09> = 60; <SPCE> = 65; <FK01> = 67; <NMLK> = 77;
    <KP9> = 81; <KP1> = 87; <KPEN> = 104; <UP> = 111; <PGUP> = 112; <DELE> = 119;
    <I166> = 166;
};
xkb_types "test" {
    type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; };
    type "TWO_LEVEL" { modifiers = Shift; map[Shift] = Level2;
                       level_name[Level1] = "Base"; level_name[Level2] = "Shift"; };
    type "KEYPAD" { modifiers = Shift+Mod2; map[Mod2] = Level2;
                    level_name[Level1] = "Base"; level_name[Level2] = "Number"; };
};
xkb_compat "test" {
    interpret Any + AnyOf(all) { action = SetMods(modifiers = modMapMods, clearLocks); };
};
xkb_symbols "test" {
    name[Group1] = "English (US)"; name[Group2] = "Russian"; name[Group3] = "French";
    key <ESC>  { [ Escape ] };
    key <AE01> { type = "TWO_LEVEL", [ 1, exclam ], [ 1, exclam ], [ ampersand, 1 ] };
    key <AE02> { type = "TWO_LEVEL", [ 2, at ], [ 2, quotedbl ], [ eacute, 2 ] };
    key <AE03> { type = "TWO_LEVEL", [ 3, numbersign ], [ 3, numerosign ], [ quotedbl, 3 ] };
    key <AE08> { type = "TWO_LEVEL", [ 8, asterisk ], [ 8, asterisk ], [ underscore, 8 ] };
    key <BKSP> { [ BackSpace ] };
    key <TAB>  { type = "TWO_LEVEL", [ Tab, ISO_Left_Tab ] };
    key <AD01> { type = "TWO_LEVEL", [ q, Q ], [ Cyrillic_shorti, Cyrillic_SHORTI ], [ a, A ] };
    key <RTRN> { [ Return ] };
    key <LCTL> { [ Control_L ] };
    key <AC01> { type = "TWO_LEVEL", [ a, A ], [ Cyrillic_ef, Cyrillic_EF ], [ q, Q ] };
    key <LFSH> { [ Shift_L ] };
    key <AB08> { type = "TWO_LEVEL", [ comma, less ], [ Cyrillic_be, Cyrillic_BE ], [ semicolon, period ] };
    key <AB09> { type = "TWO_LEVEL", [ period, greater ], [ Cyrillic_yu, Cyrillic_YU ], [ colon, slash ] };
    key <SPCE> { [ space ] };
    key <FK01> { [ F1 ] };
    key <NMLK> { [ Num_Lock ] };
    key <KP9>  { type = "KEYPAD", [ KP_Prior, KP_9 ] };
    key <KP1>  { type = "KEYPAD", [ KP_End, KP_1 ] };
    key <KPEN> { [ KP_Enter ] };
    key <UP>   { [ Up ] };
    key <PGUP> { [ Prior ] };
    key <DELE> { [ Delete ] };
    key <I166> { [ XF86Back ] };
    modifier_map Shift { <LFSH> };
    modifier_map Control { <LCTL> };
    modifier_map Mod2 { <NMLK> };
};
};
)keymap";

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = create_xkb_context();
        ASSERT_TRUE(made);
        context = std::move(*made);
        keymap = XkbKeymap(xkb_keymap_new_from_string(context.get(), keymap_text, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS));
        ASSERT_TRUE(keymap);
        state = XkbState(xkb_state_new(keymap.get()));
    }

    // Sets the state as a server would report it, then builds the keystroke.
    Keystroke press(std::uint32_t keycode, Modifiers modifiers, int layout = 0, bool num_lock = false) {
        xkb_mod_mask_t depressed = 0;
        if (modifiers.shift) {
            depressed |= 1u << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
        }
        if (modifiers.control) {
            depressed |= 1u << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
        }
        const xkb_mod_mask_t locked = num_lock ? 1u << xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_NUM) : 0;
        xkb_state_update_mask(state.get(), depressed, 0, locked, 0, 0, static_cast<xkb_layout_index_t>(layout));
        return keystroke_from_xkb_state(state.get(), modifiers, keycode);
    }

    XkbContext context;
    XkbKeymap keymap;
    XkbState state;
};

constexpr Modifiers none{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers control{.control = true};
constexpr Modifiers control_shift{.control = true, .shift = true};

struct KeyCase {
    const char* what;
    std::uint32_t keycode;
    Modifiers modifiers;
    int layout;
    bool num_lock;
    Keystroke expected;
};

TEST_F(KeyboardTest, BuildsKeystrokesWithTheNamesShortcutsUse) {
    // Keys are named by their unshifted symbol with Shift kept, as shortcut
    // combinations name them; the typed symbol is the key's text.
    const KeyCase cases[] = {
        {"letter", 38, none, 0, false, {"a", "a", none}},
        {"shift letter keeps shift", 38, shift, 0, false, {"a", "A", shift}},
        {"shift digit is the digit with shift, typing the symbol", 10, shift, 0, false, {"1", "!", shift}},
        {"control shift period is the period with shift", 60, control_shift, 0, false, {".", ">", control_shift}},
        {"control letter has no text", 38, control, 0, false, {"a", std::nullopt, control}},
        {"control 3 is the digit, not the escape it types", 12, control, 0, false, {"3", std::nullopt, control}},
        {"control 8 types DEL and is the digit", 17, control, 0, false, {"8", std::nullopt, control}},
        {"space", 65, none, 0, false, {"space", " ", none}},
        {"return", 36, none, 0, false, {"enter", std::nullopt, none}},
        {"backspace", 22, none, 0, false, {"backspace", std::nullopt, none}},
        {"delete", 119, none, 0, false, {"delete", std::nullopt, none}},
        {"escape", 9, none, 0, false, {"escape", std::nullopt, none}},
        {"shift tab keeps shift", 23, shift, 0, false, {"tab", std::nullopt, shift}},
        {"arrow", 111, none, 0, false, {"up", std::nullopt, none}},
        {"page up", 112, none, 0, false, {"pageup", std::nullopt, none}},
        {"function key", 67, none, 0, false, {"f1", std::nullopt, none}},
        {"media back key", 166, none, 0, false, {"back", std::nullopt, none}},
        {"punctuation", 59, none, 0, false, {",", ",", none}},
        {"keypad enter", 104, none, 0, false, {"enter", std::nullopt, none}},
        {"keypad 1 with num lock", 87, none, 0, true, {"1", "1", none}},
        {"keypad page up", 81, none, 0, false, {"pageup", std::nullopt, none}},
        {"russian letter falls back to its US key", 38, none, 1, false, {"a", "ф", none}},
        {"russian shift comma falls back to the comma key", 59, shift, 1, false, {",", "Б", shift}},
        {"russian shift period falls back to the period key", 60, shift, 1, false, {".", "Ю", shift}},
        {"french shift 1 is the key's unshifted symbol with shift", 10, shift, 2, false, {"&", "1", shift}},
        {"french 2 is named by its keysym", 11, none, 2, false, {"eacute", "é", none}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(press(c.keycode, c.modifiers, c.layout, c.num_lock), c.expected) << c.what;
    }
}

TEST_F(KeyboardTest, LayoutNameFollowsTheEffectiveLayout) {
    press(38, none, 0);
    EXPECT_EQ(xkb_layout_name(state.get()), "English (US)");
    press(38, none, 1);
    EXPECT_EQ(xkb_layout_name(state.get()), "Russian");
}

TEST_F(KeyboardTest, ComposeStateFallsBackToTheCLocale) {
    const char* saved = std::getenv("LC_CTYPE");
    const std::string restore = saved ? saved : "";
    setenv("LC_CTYPE", "xx_NOWHERE.UTF-8", 1);
    auto compose = create_xkb_compose_state(context.get());
    saved ? setenv("LC_CTYPE", restore.c_str(), 1) : unsetenv("LC_CTYPE");
    // The context has no include paths of its own, but compose tables come
    // from the system locale folder; a machine without them gives none.
    auto c_table = xkb_compose_table_new_from_locale(context.get(), "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    EXPECT_EQ(compose.has_value(), c_table != nullptr);
    xkb_compose_table_unref(c_table);
}

TEST(PendingComposeTest, TheStateMadeOnItsOwnThreadComposesADeadKeyAndIsKept) {
    PendingComposeState pending = PendingComposeState::start();
    xkb_compose_state* state = pending.get();
    if (state == nullptr) GTEST_SKIP() << "no compose table on this machine";
    EXPECT_EQ(pending.get(), state);
    EXPECT_EQ(pending.if_ready(), state) << "made, it is there without waiting";
    xkb_compose_state_feed(state, XKB_KEY_dead_acute);
    xkb_compose_state_feed(state, XKB_KEY_e);
    ASSERT_EQ(xkb_compose_state_get_status(state), XKB_COMPOSE_COMPOSED);
    char text[8] = {};
    xkb_compose_state_get_utf8(state, text, sizeof text);
    EXPECT_STREQ(text, "\u00e9");
    EXPECT_EQ(PendingComposeState().if_ready(), nullptr) << "a client without one composes nothing";
}

TEST(KeyboardTablesTest, UsLayoutFallbackAndDeadKeys) {
    EXPECT_EQ(us_layout_char(24, false), 'q');
    EXPECT_EQ(us_layout_char(58, true), 'm') << "letters never become upper case";
    EXPECT_EQ(us_layout_char(48, true), '"');
    EXPECT_EQ(us_layout_char(51, false), '\\');
    EXPECT_EQ(us_layout_char(61, true), '?');
    for (std::uint32_t keycode : {10u, 21u, 36u, 37u, 50u, 62u}) {
        EXPECT_EQ(us_layout_char(keycode, false), std::nullopt) << keycode;
    }

    EXPECT_EQ(dead_key_char(0xfe50), "`");
    EXPECT_EQ(dead_key_char(0xfe51), "\u00b4");
    EXPECT_EQ(dead_key_char(0xfe60), "\u0323\u0323");
    EXPECT_EQ(dead_key_char(0xfe69), "\ua788");
    EXPECT_EQ(dead_key_char(0xfe6e), "\u0326");
    EXPECT_EQ(dead_key_char(0xfe8b), "\u018f");
    for (std::uint32_t keysym : {0xfe6fu, 0xfe89u, 0xfe8cu, 0x61u}) {
        EXPECT_EQ(dead_key_char(keysym), std::nullopt) << std::hex << keysym;
    }
}

} // namespace
} // namespace kelv::linux_platform
