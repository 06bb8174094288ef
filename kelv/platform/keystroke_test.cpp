#include "kelv/platform/keystroke.h"

#include <gtest/gtest.h>

namespace kelv {
namespace {

TEST(KeystrokeTest, ParsesModifiersAndKeys) {
    struct Case {
        const char* text;
        const char* key;
        Modifiers modifiers;
    };
    const Case cases[] = {
        {"a", "a", {}},
        {"ctrl-shift-x", "x", {.control = true, .shift = true}},
        {"Ctrl-Alt-Delete", "delete", {.control = true, .alt = true}},
        {"cmd-s", "s", {.platform = true}},
        {"super-space", "space", {.platform = true}},
        {"-", "-", {}},
        {"ctrl--", "-", {.control = true}},
        {"fn-f1", "f1", {.function = true}},
    };
    for (const auto& c : cases) {
        auto k = parse_keystroke(c.text);
        ASSERT_TRUE(k.has_value()) << c.text;
        EXPECT_EQ(k->key, c.key) << c.text;
        EXPECT_EQ(k->modifiers, c.modifiers) << c.text;
    }
    EXPECT_EQ(parse_keystroke("alt-shift-ctrl-k")->text(), "ctrl-alt-shift-k");
}

TEST(KeystrokeTest, RejectsBadTexts) {
    for (const char* bad : {"", "ctrl-", "hyper-x"}) EXPECT_FALSE(parse_keystroke(bad).has_value()) << bad;
    auto seq = parse_keystrokes("ctrl-k  ctrl-s");
    ASSERT_TRUE(seq.has_value());
    EXPECT_EQ(seq->size(), 2u);
}

}  // namespace
}  // namespace kelv
