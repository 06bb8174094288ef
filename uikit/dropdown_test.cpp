#include <gtest/gtest.h>

#include <algorithm>

#include "kelv/testing/test_app.h"
#include "uikit/dropdown.h"
#include "uikit/icons.h"

namespace vorna::uikit {
namespace {

const Palette menu_palette = Palette::for_mode(false);

DropdownItem entry(std::string id, bool enabled = true) {
    return DropdownItem::Item{.id = id, .label = "Item " + id, .enabled = enabled};
}

TEST(MenuStepHighlight, EveryStepCase) {
    // 0 header, 1 a, 2 separator, 3 b (disabled), 4 c, 5 d, 6 separator
    const std::vector<DropdownItem> items = {DropdownItem::Header{"Sort"}, entry("a"),      DropdownItem::Separator{}, entry("b", false),
                                             entry("c"),             entry("d"),      DropdownItem::Separator{}};
    using S = MenuStep;
    const struct {
        std::optional<size_t> current;
        MenuStep step;
        std::optional<size_t> want;
    } cases[] = {
        {std::nullopt, S::Next, 1},  {std::nullopt, S::Previous, 5}, {std::nullopt, S::First, 1}, {std::nullopt, S::Last, 5},
        {1, S::Next, 4},             {4, S::Previous, 1},            {5, S::Next, 5},             {1, S::Previous, 1},
        {2, S::Next, 4},             {2, S::Previous, 1},            {3, S::Next, 4},             {3, S::Previous, 1},
        {6, S::Next, 6},             {6, S::Previous, 5},            {0, S::Previous, 0},         {4, S::First, 1},
        {1, S::Last, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu_step_highlight(items, c.current, c.step), c.want)
            << "from " << (c.current ? std::to_string(*c.current) : "none") << " step " << int(c.step);

    const std::vector<DropdownItem> nothing = {DropdownItem::Header{"x"}, DropdownItem::Separator{}, entry("off", false)};
    for (auto step : {S::Previous, S::Next, S::First, S::Last}) {
        EXPECT_EQ(menu_step_highlight(nothing, std::nullopt, step), std::nullopt);
        EXPECT_EQ(menu_step_highlight(nothing, 2, step), std::nullopt);
        EXPECT_EQ(menu_step_highlight({}, std::nullopt, step), std::nullopt);
    }
}

struct DropdownTest : ::testing::Test {
    kelv::TestApp t;
    kelv::WindowId w{};
    std::vector<std::pair<size_t, int>> selected;  // index, click count
    void open(std::vector<DropdownItem> items, std::optional<size_t> highlighted, float width = 220,
              float max_width = menu_max_width(400)) {
        install_icon_assets(t.app());
        auto on_select = menu_select_handler(
            [this](size_t i, const kelv::ClickEvent& e, kelv::Window&, kelv::App&) { selected.emplace_back(i, e.click_count()); });
        w = t.open_window({400, 400}, [=](kelv::Window&, kelv::App&) {
            return kelv::AnyElement(
                kelv::div().p(10).flex_col().items_start().child(dropdown_menu_element(items, highlighted, on_select, width, menu_palette, max_width)));
        });
    }
    kelv::Element& el(const std::string& id) {
        auto* e = t.window(w).element_by_id(id);
        EXPECT_NE(e, nullptr) << id;
        return *e;
    }
};

TEST_F(DropdownTest, ClicksReachTheOwnerAsTheItemIndexOnlyFromEnabledItems) {
    open({DropdownItem::Header{"View"}, entry("icons"), DropdownItem::Separator{}, entry("list", false), entry("columns")}, std::nullopt);
    t.click_id(w, "dropdown:columns");
    t.click_id(w, "dropdown:list");
    t.click_id(w, "dropdown:icons");
    EXPECT_EQ(selected, (std::vector<std::pair<size_t, int>>{{4, 1}, {1, 1}}));
    EXPECT_FLOAT_EQ(el("dropdown:list").style.opacity, 0.32f);

    t.mouse_move(w, t.bounds_of(w, "dropdown:icons")->center());
    EXPECT_EQ(t.platform().cursor_style(), kelv::CursorStyle::pointing_hand);
    EXPECT_EQ(el("dropdown:icons").style.background, hsla(menu_palette.hover));
    t.mouse_move(w, t.bounds_of(w, "dropdown:list")->center());
    EXPECT_EQ(t.platform().cursor_style(), kelv::CursorStyle::arrow);
    EXPECT_FALSE(el("dropdown:list").style.background);

    const auto* pw = &t.platform_window(w);
    EXPECT_EQ(pw->accessibility_node("dropdown-menu")->role, "menu");
    EXPECT_EQ(pw->accessibility_node("dropdown:icons")->role, "menuitem");
    EXPECT_EQ(pw->accessibility_node("dropdown:icons")->label, "Item icons");
    // Rows: header 26, separator 1 + 8, items 28, inside padding 5 and a 1 px border.
    EXPECT_FLOAT_EQ(t.bounds_of(w, "dropdown-menu")->size.height, 26 + 28 + 9 + 28 + 28 + 2 * 5 + 2);
}

TEST_F(DropdownTest, HighlightDangerCheckAndCheckboxLooks) {
    std::string long_label(200, 'w');
    open({DropdownItem::Item{.id = "danger", .label = "Delete", .danger = true},
          DropdownItem::Item{.id = "off", .label = "Off", .icon = "copy", .enabled = false},
          DropdownItem::Item{.id = "check", .label = "Hidden files", .icon = "eye", .checked = true, .checkable = true},
          DropdownItem::Item{.id = "mark", .label = "By name", .detail = "Ctrl+1", .icon = "list", .checked = true},
          DropdownItem::Item{.id = "long", .label = long_label}},
         0);
    auto& danger = el("dropdown:danger");
    EXPECT_EQ(danger.style.background, hsla(menu_palette.accent_soft));
    EXPECT_EQ(*danger.style.text.color, hsla(menu_palette.danger)) << "danger wins over the highlight colour";
    auto* node = t.platform_window(w).accessibility_node("dropdown:danger");
    EXPECT_NE(std::find(node->states.begin(), node->states.end(), "current"), node->states.end());
    t.mouse_move(w, t.bounds_of(w, "dropdown:danger")->center());
    EXPECT_EQ(el("dropdown:danger").style.background, hsla(menu_palette.accent_soft))
        << "no hover look on the highlighted row";

    // A checkable item shows its state in the leading checkbox, never the trailing mark.
    auto& check = el("dropdown:check");
    EXPECT_EQ(check.children.size(), 2u);
    auto& box = *check.children[0]->children[0];
    EXPECT_EQ(box.bounds.size, (kelv::Size{14, 14}));
    EXPECT_EQ(box.style.background, hsla(menu_palette.primary));
    EXPECT_EQ(t.platform_window(w).accessibility_node("dropdown:check")->role, "menuitemcheckbox");
    auto& mark = el("dropdown:mark");
    ASSERT_EQ(mark.children.size(), 4u) << "slot, label, detail, check";
    EXPECT_EQ(*mark.children[3]->style.text.color, hsla(menu_palette.accent));
    EXPECT_FLOAT_EQ(mark.children[3]->bounds.size.width, 11);
    // Labels start at the same place with or without a leading icon.
    EXPECT_FLOAT_EQ(mark.children[1]->bounds.left(), el("dropdown:long").children[1]->bounds.left());

    auto& long_row = el("dropdown:long");
    EXPECT_FLOAT_EQ(long_row.bounds.size.height, 28) << "one line";
    EXPECT_LE(long_row.children[1]->bounds.right(), long_row.bounds.right() - 9);
    EXPECT_EQ(long_row.children[1]->resolved_text.overflow, kelv::TextOverflow::ellipsis);
}

TEST_F(DropdownTest, EachRowTellsAssistiveProgramsWhatItDraws) {
    open({DropdownItem::Item{.id = "plain", .label = "Plain"},
          DropdownItem::Item{.id = "mark", .label = "By name", .checked = true},
          DropdownItem::Item{.id = "box", .label = "Hidden", .checked = true, .checkable = true},
          DropdownItem::Item{.id = "empty-box", .label = "Shown", .checkable = true},
          DropdownItem::Item{.id = "off", .label = "Off", .enabled = false},
          DropdownItem::Item{.id = "off-mark", .label = "Off mark", .checked = true, .enabled = false}},
         0);
    const struct {
        const char* id;
        std::vector<std::string> states;
    } cases[] = {
        {"plain", {"current"}},  {"mark", {"checked"}}, {"box", {"checked"}},
        {"empty-box", {}},       {"off", {"disabled"}}, {"off-mark", {"checked", "disabled"}},
    };
    for (const auto& c : cases) {
        const auto* node = t.platform_window(w).accessibility_node(std::string("dropdown:") + c.id);
        ASSERT_NE(node, nullptr) << c.id;
        EXPECT_EQ(node->states, c.states) << c.id;
    }
}

TEST_F(DropdownTest, TheMenuIsAsWideAsItsWidestEntryWithinItsMostWidth) {
    const std::string german = "Einstellungen des Inhaltsindex …";
    const struct {
        const char* label;
        std::optional<std::string> detail;
        float width, max_width;
        bool widened, cut;
    } cases[] = {
        {"Open", std::nullopt, 220, 380, false, false},    // short entries keep the least width
        {german.c_str(), std::nullopt, 120, 380, true, false},
        {german.c_str(), "Strg+Umschalt+I", 120, 380, true, false},  // the shortcut hint counts too
        {"Quitter complètement Vorna et toutes ses fenêtres ouvertes maintenant", "Ctrl+Q", 120, 300, true, true},
    };
    for (const auto& c : cases) {
        open({DropdownItem::Item{.id = "x", .label = c.label, .detail = c.detail, .icon = "settings", .checked = true},
              DropdownItem::Separator{}, DropdownItem::Header{"Heading"}},
             std::nullopt, c.width, c.max_width);
        const kelv::Bounds panel = *t.bounds_of(w, "dropdown-menu");
        auto& row = el("dropdown:x");
        auto& label = *row.children[1];
        const float label_text = t.app().text_system().layout(c.label, {.size = 13}, {})->size().width;
        SCOPED_TRACE(c.label);
        EXPECT_LE(panel.size.width, c.max_width);
        EXPECT_EQ(panel.size.width > c.width, c.widened) << panel.size.width;
        EXPECT_EQ(label.bounds.size.width + 0.5f < label_text, c.cut) << label.bounds.size.width << " for " << label_text;
        if (c.detail) {
            const float detail_text = t.app().text_system().layout(*c.detail, {.size = 12}, {})->size().width;
            EXPECT_GE(row.children[2]->bounds.size.width + 0.5f, detail_text) << "the hint is never cut";
        }
        EXPECT_LE(row.children.back()->bounds.right(), row.bounds.right() - 9 + 0.01f) << "the check mark stays inside";
        t.app().close_window(w);
    }
}

TEST_F(DropdownTest, AHighlightedDisabledItemIsFadedAndIgnoresClicks) {
    open({entry("a"), entry("b", false)}, 1);
    auto& b = el("dropdown:b");
    EXPECT_EQ(b.style.background, hsla(menu_palette.accent_soft));
    EXPECT_FLOAT_EQ(b.style.opacity, 0.32f);
    t.click_id(w, "dropdown:b");
    EXPECT_TRUE(selected.empty());
}

TEST_F(DropdownTest, AnEmptyMenuIsPaddingAndBorderOnly) {
    open({}, std::nullopt, 180);
    EXPECT_EQ(t.bounds_of(w, "dropdown-menu")->size, (kelv::Size{180, 12}));
}

TEST(ScrollingDropdownMenu, IsCappedAndScrollsWithTheOwnersHandle) {
    kelv::TestApp t;
    kelv::ScrollHandle scroll;
    std::vector<DropdownItem> items;
    for (int i = 0; i < 40; ++i) items.push_back(entry(std::to_string(i)));
    auto w = t.open_window({300, 500}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().flex_col().items_start().child(
            scrolling_dropdown_menu(items, 30, scroll, 200, 300, menu_select_handler({}), menu_palette)));
    });
    EXPECT_FLOAT_EQ(t.bounds_of(w, "dropdown-menu")->size.height, 300);
    EXPECT_GT(scroll.max_offset().y, 0);
    scroll.set_offset({0, 200});
    t.window(w).refresh();
    t.run_until_parked();
    EXPECT_FLOAT_EQ(t.bounds_of(w, "dropdown:10")->top(), 6 + 10 * 28 - 200);
    const auto bar_shown = [&] {
        const kelv::Element* bar = t.window(w).element_by_id("dropdown-menu-scroll-bar");
        return bar != nullptr && bar->style.display != kelv::Display::none;
    };
    EXPECT_TRUE(bar_shown()) << "the bar shows that the menu scrolls";

    t.scroll(w, t.bounds_of(w, "dropdown-menu")->center(), kelv::ScrollDelta::pixels(0, -56));
    EXPECT_FLOAT_EQ(t.bounds_of(w, "dropdown:10")->top(), 6 + 10 * 28 - 256) << "the wheel scrolls the menu";

    items.erase(items.begin() + 5, items.end());
    scroll.set_offset({0, 0});
    t.window(w).refresh();
    t.run_until_parked();
    EXPECT_FALSE(bar_shown()) << "a menu that fits has no bar";
}

TEST(SelectButton, ColorsByStateAndDisabledLooks) {
    const auto& p = menu_palette;
    const struct {
        bool open, filled, enabled;
        Rgba text;
        std::optional<Rgba> background;
        bool hover, pressed;
    } cases[] = {
        {true, true, true, p.accent, p.accent_soft, false, true},
        {false, true, true, p.text, p.control, true, true},
        {false, false, true, p.text, std::nullopt, true, true},
        {false, true, false, p.text, p.control, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.open) + std::to_string(c.filled) + std::to_string(c.enabled));
        kelv::TestApp t;
        int clicks = 0;
        auto w = t.open_window({300, 60}, [&](kelv::Window&, kelv::App&) {
            return kelv::AnyElement(kelv::div().p(10).child(select_button(
                {.leading_icon = "list",
                 .on_click = click_handler([&](const kelv::ClickEvent&, kelv::Window&, kelv::App&) { ++clicks; }),
                 .id = "sel",
                 .label = "Name",
                 .open = c.open,
                 .filled = c.filled,
                 .enabled = c.enabled},
                p)));
        });
        auto& e = *t.window(w).element_by_id("sel");
        EXPECT_EQ(*e.style.text.color, hsla(c.text));
        EXPECT_EQ(e.style.background, c.background ? std::optional(hsla(*c.background)) : std::nullopt);
        EXPECT_EQ(e.interactivity && e.interactivity->hover_style, c.hover);
        EXPECT_EQ(e.interactivity && e.interactivity->active_style, c.pressed);
        EXPECT_EQ(e.children.size(), 3u) << "icon, label, chevron";
        EXPECT_EQ(*e.children[2]->style.text.color, hsla(c.open ? p.accent : p.text_secondary));
        EXPECT_FLOAT_EQ(e.style.border_widths.top, c.open || c.filled ? 1 : 0);
        EXPECT_FLOAT_EQ(e.style.opacity, c.enabled ? 1 : 0.32f);
        const auto& states = t.platform_window(w).accessibility_node("sel")->states;
        EXPECT_EQ(std::ranges::find(states, "expanded") != states.end(), c.open);
        t.click_id(w, "sel");
        EXPECT_EQ(clicks, c.enabled ? 1 : 0);
    }
}


// Keyboard steps through a menu taller than its panel keep the highlight in view.
TEST(ScrollMenuToEntry, BringsTheEntryIntoViewAndBackToTheTop) {
    kelv::TestApp t;
    install_icon_assets(t.app());
    std::vector<DropdownItem> items = {DropdownItem::Header{"Group"}};
    for (int i = 0; i < 20; ++i) {
        items.push_back(entry(std::to_string(i)));
        if (i % 5 == 4) items.push_back(DropdownItem::Separator{});
    }
    kelv::ScrollHandle scroll;
    const kelv::WindowId w = t.open_window({400, 400}, [&](kelv::Window&, kelv::App&) {
        return kelv::AnyElement(kelv::div().p(10).flex_col().items_start().child(
            scrolling_dropdown_menu(items, std::nullopt, scroll, 200, 150, nullptr, menu_palette)));
    });
    const auto panel = *t.bounds_of(w, "dropdown-menu");
    auto in_view = [&](const std::string& id) {
        const auto row = *t.bounds_of(w, "dropdown:" + id);
        return row.top() >= panel.top() && row.bottom() <= panel.bottom();
    };
    const std::size_t last = items.size() - 2; // the entry before the last separator
    EXPECT_FALSE(in_view("19"));
    for (std::size_t index : {last, std::size_t{1}, std::size_t{13}}) {
        const auto& id = std::get<DropdownItem::Item>(items[index].value).id;
        scroll_menu_to_entry(items, index, scroll);
        t.window(w).refresh();
        t.run_until_parked();
        EXPECT_TRUE(in_view(id)) << id;
    }
    scroll_menu_to_entry(items, 1, scroll);
    EXPECT_EQ(scroll.offset().y, 0) << "the first entry brings the heading above it into view";
}

}  // namespace
}  // namespace vorna::uikit
