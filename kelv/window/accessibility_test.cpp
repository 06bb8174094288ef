#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/element/text_input.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct AccessibilityTest : ::testing::Test {
    TestApp t;
    FocusHandle button_focus;
    FocusHandle box_focus;  // on a plain box inside the sidebar
    TextInputHandle password;
    bool expanded = false;
    int clicks = 0;
    int level = 120;
    std::vector<int> steps;
    WindowId w{};

    void SetUp() override {
        password.set_text("hunter2");
        w = t.open_window({300, 200}, [this](Window&, App&) {
            auto section = div().id("section").role("button").aria_label("Favorites").track_focus(button_focus).h(20).on_click(
                [this](const ClickEvent&, Window& win, App&) {
                    ++clicks;
                    expanded = !expanded;
                    win.refresh();
                });
            if (expanded) section = std::move(section).aria_state("expanded");
            auto step = [this](const AccessibleStepEvent& e, Window& win, App&) {
                steps.push_back(e.steps);
                level += e.steps * 10;
                win.refresh();
            };
            return div()
                .size_full()
                .flex_col()
                .child(div()
                           .id("sidebar")
                           .role("navigation")
                           .aria_label("Sidebar")
                           // A plain layout box between nodes is left out of the tree.
                           .child(div().id("layout-only").track_focus(box_focus).child(std::move(section))))
                .child(div()
                           .id("slider")
                           .role("slider")
                           .aria_label("Thumbnail Size")
                           .aria_value(std::to_string(level))
                           .aria_range(90, 260, 10)
                           .on_accessible_increment(step)
                           .on_accessible_decrement(step)
                           .w(100)
                           .h(10))
                .child(div().id("gone").role("button").hidden())
                .child(text_input(password).id("password").mask().w(100));
        });
    }
    TestPlatformWindow& pw() { return t.platform_window(w); }
};

TEST_F(AccessibilityTest, TheFrameSendsRolesLabelsValuesAndStatesByElementId) {
    const auto& tree = pw().accessibility_tree();
    ASSERT_FALSE(tree.nodes.empty());
    EXPECT_EQ(tree.nodes.front().id, tree.root);
    EXPECT_EQ(tree.nodes.front().role, "window");

    auto* sidebar = pw().accessibility_node("sidebar");
    auto* section = pw().accessibility_node("section");
    auto* slider = pw().accessibility_node("slider");
    auto* input = pw().accessibility_node("password");
    ASSERT_TRUE(sidebar && section && slider && input);
    EXPECT_EQ(sidebar->role, "navigation");
    EXPECT_EQ(sidebar->label, "Sidebar");
    EXPECT_EQ(sidebar->children, std::vector<uint64_t>{section->id}) << "the plain box in between is skipped";
    EXPECT_EQ(section->bounds, *t.bounds_of(w, "section"));
    EXPECT_EQ(slider->value, "120");
    EXPECT_EQ(input->role, "textbox");
    EXPECT_EQ(input->value, "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2")
        << "a masked input never hands out its text";
    EXPECT_EQ(pw().accessibility_node("layout-only"), nullptr);
    EXPECT_EQ(pw().accessibility_node("gone"), nullptr) << "hidden elements are not in the tree";
    EXPECT_EQ(tree.nodes.front().children.size(), 3u);
}

TEST_F(AccessibilityTest, ActionsOfAssistiveProgramsClickAndFocusAndTheTreeFollows) {
    uint64_t section = pw().accessibility_node("section")->id;
    EXPECT_FALSE(pw().accessibility_tree().focus.has_value());

    pw().simulate_accessibility_action(section, "click");
    t.run_until_parked();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pw().accessibility_node("section")->states, std::vector<std::string>{"expanded"});

    pw().simulate_accessibility_action(section, "focus");
    t.run_until_parked();
    EXPECT_EQ(pw().accessibility_tree().focus, section);
    EXPECT_EQ(pw().accessibility_node("section")->states, (std::vector<std::string>{"expanded", "focused"}));

    int updates = pw().accessibility_updates();
    t.window(w).refresh();
    t.run_until_parked();
    EXPECT_EQ(pw().accessibility_updates(), updates) << "an unchanged tree is not sent again";
    pw().simulate_accessibility_activation();
    t.run_until_parked();
    EXPECT_EQ(pw().accessibility_updates(), updates + 1) << "a new listener gets the whole tree";

    uint64_t slider = pw().accessibility_node("slider")->id;
    EXPECT_FALSE(t.window(w).perform_accessibility_action(slider, "click")) << "nothing to click";
    EXPECT_FALSE(t.window(w).perform_accessibility_action(12345, "focus"));
}

TEST_F(AccessibilityTest, FocusOnAPlainBoxIsTheNearestNodeAboveItAndThatNodeAloneIsFocused) {
    box_focus.focus(t.window(w));
    t.window(w).refresh();
    t.run_until_parked();
    const auto* sidebar = pw().accessibility_node("sidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(pw().accessibility_tree().focus, sidebar->id);
    EXPECT_EQ(sidebar->states, std::vector<std::string>{"focused"});
    for (const AccessibilityNode& node : pw().accessibility_tree().nodes)
        if (node.id != sidebar->id) EXPECT_TRUE(std::ranges::find(node.states, "focused") == node.states.end()) << node.element_id;
}

TEST_F(AccessibilityTest, ARangedControlTellsItsSpanAndAnswersIncrementAndDecrement) {
    EXPECT_EQ(pw().accessibility_node("slider")->range, (AccessibleRange{90, 260, 10}));
    EXPECT_EQ(pw().accessibility_node("section")->range, std::nullopt);
    EXPECT_EQ(pw().accessibility_tree().nodes.front().range, std::nullopt);

    const uint64_t slider = pw().accessibility_node("slider")->id;
    pw().simulate_accessibility_action(slider, "increment");
    t.run_until_parked();
    EXPECT_EQ(pw().accessibility_node("slider")->value, "130");
    pw().simulate_accessibility_action(slider, "decrement");
    pw().simulate_accessibility_action(slider, "decrement");
    t.run_until_parked();
    EXPECT_EQ(steps, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(pw().accessibility_node("slider")->value, "110") << "the tree follows the redraw";

    const uint64_t section = pw().accessibility_node("section")->id;
    EXPECT_FALSE(t.window(w).perform_accessibility_action(section, "increment")) << "a button has no steps";
    EXPECT_FALSE(t.window(w).perform_accessibility_action(slider, "activate")) << "an unknown action";
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(steps.size(), 3u);
}

}  // namespace
}  // namespace kelv

namespace kelv {
namespace {

// Each node tells where its text would lie drawn whole and the box it is given, so a cut
// text (an ellipsis, lines past a clamp or a fixed height, a label box narrower than its
// text) shows as an extent past its box.
TEST(AccessibilityTextExtent, ANodesTextIsMeasuredUncutAgainstTheBoxThatClipsIt) {
    TestApp t;
    const std::string long_text = "Einstellungen des Inhaltsindex und der Vorschaubilder";
    WindowId w = t.open_window({400, 300}, [&](Window&, App&) {
        auto node = [](const char* id) { return div().id(id).role("menuitem").flex_row().w(200).h(40); };
        return div()
            .flex_col()
            .items_start()
            .child(node("fits").child(div().flex_1().child(text("Open"))))
            .child(node("cut").child(div().flex_1().min_w(0).overflow_hidden().truncate().child(text(long_text))))
            .child(node("clipped-inside").child(div().w(60).overflow_hidden().whitespace_nowrap().child(text(long_text))))
            .child(node("clamped").child(div().w(200).line_clamp(1).child(text(long_text))))
            .child(div().id("wrapped").role("menuitem").w(200).child(text(long_text)))
            .child(node("no-text"));
    });
    auto& pw = t.platform_window(w);
    const struct {
        const char* id;
        bool fits;
    } cases[] = {{"fits", true}, {"cut", false}, {"clipped-inside", false}, {"clamped", false}, {"wrapped", true}};
    for (const auto& c : cases) {
        const AccessibilityNode* n = pw.accessibility_node(c.id);
        ASSERT_TRUE(n && n->text) << c.id;
        const Bounds& extent = n->text->extent;
        const Bounds& box = n->text->box;
        const bool fits = extent.right() <= box.right() + 0.5f && extent.bottom() <= box.bottom() + 0.5f;
        EXPECT_EQ(fits, c.fits) << c.id << ": extent " << extent.size.width << "x" << extent.size.height << " in box "
                                << box.size.width << "x" << box.size.height;
        EXPECT_GT(extent.size.width, 0) << c.id;
    }
    EXPECT_FALSE(pw.accessibility_node("no-text")->text);
}

// A cell a hiding row wraps below itself is unseen and left out of the tree; what a
// scrolling box holds past its edge stays, as it can be scrolled to, and so does what a
// hiding bar that does not wrap cuts at its edge.
TEST(AccessibilityTree, WhatAHidingRowWrapsOffIsLeftOutAndWhatABoxScrollsOrCutsStays) {
    TestApp t;
    WindowId w = t.open_window({300, 200}, [](Window&, App&) {
        auto cell = [](const char* id) { return div().id(id).role("cell").w(120).h(20); };
        return div()
            .flex_col()
            .child(div().id("row").role("row").flex_row().flex_wrap().overflow_hidden().w(250).h(21).border_b(1).child(cell("a")).child(
                cell("b")).child(cell("wrapped-off").child(div().id("inside").role("button").size(10))))
            .child(div().id("list").role("list").flex_col().overflow_y_scroll().h(40).child(cell("first")).child(cell("second")).child(
                cell("scrolled-away")))
            .child(div().id("bar").role("toolbar").flex_row().overflow_hidden().w(100).h(20).child(cell("crumb-1")).child(
                cell("crumb-2")));
    });
    auto& pw = t.platform_window(w);
    for (const char* shown : {"row", "a", "b", "list", "first", "scrolled-away", "crumb-2"})
        EXPECT_TRUE(pw.accessibility_node(shown)) << shown;
    EXPECT_FALSE(pw.accessibility_node("wrapped-off"));
    EXPECT_FALSE(pw.accessibility_node("inside")) << "nor what it holds";
}

}  // namespace
}  // namespace kelv
