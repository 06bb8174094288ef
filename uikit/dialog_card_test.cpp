#include <gtest/gtest.h>

#include "kelv/layout/layout_context.h"
#include "kelv/testing/test_app.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::uikit {
namespace {

const Palette card_palette = Palette::for_mode(false);

struct DialogCardTest : ::testing::Test {
    kelv::TestApp t;
    kelv::WindowId w{};
    void open(DialogCardParams params, bool leading, bool trailing) {
        install_icon_assets(t.app());
        w = t.open_window({600, 400}, [=](kelv::Window&, kelv::App&) {
            std::vector<kelv::AnyElement> lead, trail;
            if (leading) lead.push_back(secondary_button({.id = "help", .label = "Help"}, card_palette));
            if (trailing) {
                trail.push_back(secondary_button({.id = "cancel", .label = "Cancel"}, card_palette));
                trail.push_back(primary_button({.id = "ok", .label = "OK"}, card_palette));
            }
            return kelv::AnyElement(kelv::div().id("host").child(
                dialog_card(params, {}, kelv::div().id("body").h(40), std::move(lead), std::move(trail), card_palette)));
        });
    }
    kelv::Element& card() { return *t.window(w).element_by_id("host")->children[0]; }
    kelv::Element& header() { return *card().children[0]; }
    kelv::Element& footer() { return *card().children[2]; }
};

TEST_F(DialogCardTest, ALongTitleAndALongMessageWrapInTheCardsWidth) {
    std::string long_text;
    for (int i = 0; i < 20; ++i) long_text += "words that go on ";
    open({.title = long_text, .message = long_text, .icon = "trash-2", .width = 360}, false, true);
    auto& titles = *header().children[1];
    auto& title = *titles.children[0];
    auto& message = *titles.children[1];
    EXPECT_GT(title.bounds.size.height, 40) << "the title wraps";
    EXPECT_LE(message.bounds.right(), titles.bounds.right());
    // Every line of the message is shown: its box is as high as the text wrapped at its width.
    auto& text = *message.children[0];
    auto layout = t.app().text_system().layout(long_text, kelv::LayoutContext::font_for(text.resolved_text),
                                               {.wrap_width = text.bounds.size.width});
    EXPECT_GT(layout->line_count(), 2);
    EXPECT_FALSE(layout->is_ellipsized());
    EXPECT_GE(message.bounds.size.height + 0.5f, layout->size().height);
}

TEST_F(DialogCardTest, HeaderBadgeAndFooterLayout) {
    open({.title = "Delete", .icon = "trash-2", .badge_color = rgb_hex(0xD23B32, 0.5f), .width = 400}, false, true);
    EXPECT_FLOAT_EQ(card().bounds.size.width, 400);
    EXPECT_EQ(header().children[1]->children.size(), 1u) << "no message";
    EXPECT_FLOAT_EQ(header().bounds.size.height, 18 + 36 + 14) << "the badge sets the header's height";
    auto& badge = *header().children[0];
    EXPECT_FLOAT_EQ(badge.style.corner_radii.top_left, 10.08f);
    EXPECT_FLOAT_EQ(badge.children[0]->bounds.size.width, 15.84f);
    EXPECT_FLOAT_EQ(badge.style.background->a, 0.13f) << "whatever the colour's own alpha";
    EXPECT_FLOAT_EQ(badge.style.border_color.a, 0.18f);
    EXPECT_FLOAT_EQ(badge.children[0]->style.text.color->a, 0.5f) << "the icon keeps it";

    EXPECT_FLOAT_EQ(footer().bounds.size.height, 54);
    EXPECT_FLOAT_EQ(footer().bounds.size.width, 400);
    auto rule = footer().children[0]->bounds;
    EXPECT_EQ(rule.origin, footer().bounds.origin);
    EXPECT_FLOAT_EQ(footer().children[0]->children[0]->bounds.size.height, 1);
    EXPECT_FLOAT_EQ(t.bounds_of(w, "ok")->right(), footer().bounds.right() - 20) << "trailing buttons at the right end";
    EXPECT_FLOAT_EQ(t.bounds_of(w, "ok")->left() - t.bounds_of(w, "cancel")->right(), 8);
    EXPECT_EQ(*t.bounds_of(w, "body"), (kelv::Bounds{{20, header().bounds.bottom()}, {360, 40}}));
}

TEST_F(DialogCardTest, TheTitleAndMessageAreReadOut) {
    open({.title = "Could not share", .message = "The composer ended.", .icon = "info"}, false, true);
    t.run_until_parked();
    std::vector<std::pair<std::string, std::string>> read_out;
    for (const kelv::AccessibilityNode& node : t.platform_window(w).accessibility_tree().nodes)
        if (node.role == "heading" || node.role == "note") read_out.emplace_back(node.role, node.label);
    EXPECT_EQ(read_out, (std::vector<std::pair<std::string, std::string>>{{"heading", "Could not share"},
                                                                         {"note", "The composer ended."}}));
}

TEST_F(DialogCardTest, FooterWithoutButtonsOrWithLeadingOnly) {
    open({.title = "Info", .icon = "info", .width = 300}, true, false);
    EXPECT_FLOAT_EQ(footer().bounds.size.height, 54);
    EXPECT_FLOAT_EQ(t.bounds_of(w, "help")->left(), footer().bounds.left() + 20);
}

}  // namespace
}  // namespace vorna::uikit
