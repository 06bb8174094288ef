#include "kelv/platform/button_layout.h"

#include <gtest/gtest.h>

namespace kelv {
namespace {

constexpr auto minimize = WindowButton::minimize;
constexpr auto maximize = WindowButton::maximize;
constexpr auto close = WindowButton::close;
using Side = std::array<std::optional<WindowButton>, 3>;

TEST(ButtonLayoutTest, ReadsBothSides) {
    struct Case {
        const char* text;
        Side left;
        Side right;
    };
    const Case cases[] = {
        {"menu:minimize,maximize,close", {}, {minimize, maximize, close}},
        {"close,maximize:", {close, maximize}, {}},
        {":", {}, {}},
        {"appmenu:close", {}, {close}},
        {" close , minimize : maximize ", {close, minimize}, {maximize}},
        {"icon,spacer,close,menu:", {close}, {}},
        {"minimize,,close:maximize,", {minimize, close}, {maximize}},
        {"close,close,close:close", {close, close, close}, {close}},
    };
    for (const auto& c : cases) {
        auto layout = parse_button_layout(c.text);
        ASSERT_TRUE(layout) << c.text << ": " << layout.error().chain();
        EXPECT_EQ(layout->left, c.left) << c.text;
        EXPECT_EQ(layout->right, c.right) << c.text;
    }
}

TEST(ButtonLayoutTest, RejectsUnknownNamesLongSidesAndMissingSeparators) {
    struct Case {
        const char* text;
        const char* chain;
    };
    const Case cases[] = {
        {"menu:minimize,shade,close", "invalid button layout \"menu:minimize,shade,close\": unknown window button \"shade\""},
        {"Close:", "invalid button layout \"Close:\": unknown window button \"Close\""},
        {":minimize,maximize,close,close",
         "invalid button layout \":minimize,maximize,close,close\": more than three buttons on the right side"},
        {"close,minimize,maximize,close:", "invalid button layout \"close,minimize,maximize,close:\": more than three "
                                           "buttons on the left side"},
        {"minimize,maximize,close", "invalid button layout \"minimize,maximize,close\": expected one ':' between the "
                                    "left and right sides"},
        {"", "invalid button layout \"\": expected one ':' between the left and right sides"},
        {"close::close", "invalid button layout \"close::close\": expected one ':' between the left and right sides"},
    };
    for (const auto& c : cases) {
        auto layout = parse_button_layout(c.text);
        ASSERT_FALSE(layout) << c.text;
        EXPECT_EQ(layout.error().chain(), c.chain);
    }
}

}  // namespace
}  // namespace kelv
