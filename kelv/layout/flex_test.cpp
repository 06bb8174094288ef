#include "kelv/layout/flex.h"

#include <gtest/gtest.h>

#include <functional>

#include "kelv/element/media.h"
#include "kelv/text/text_system.h"

namespace kelv {
namespace {

Div box(const char* id) { return div().id(id); }

struct Case {
    const char* name;
    std::function<AnyElement()> build;
    std::vector<std::pair<const char*, Bounds>> expected;
};

Element* find(Element& e, std::string_view id) {
    if (e.element_id && e.element_id->text() == id) return &e;
    for (auto& c : e.children)
        if (auto* f = find(*c, id)) return f;
    return nullptr;
}

TEST(FlexLayoutTest, PlacesBoxes) {
    const Case cases[] = {
        {"row with fixed and growing children",
         [] { return AnyElement(box("root").flex_row().child(box("a").w(100)).child(box("b").flex_grow())); },
         {{"a", {{0, 0}, {100, 200}}}, {"b", {{100, 0}, {300, 200}}}}},
        {"column with gap and padding",
         [] { return AnyElement(box("root").flex_col().p(10).gap(5).child(box("a").h(20)).child(box("b").h(30))); },
         {{"a", {{10, 10}, {380, 20}}}, {"b", {{10, 35}, {380, 30}}}}},
        {"grow split by factors",
         [] { return AnyElement(box("root").child(box("a").flex_grow(1)).child(box("b").flex_grow(3))); },
         {{"a", {{0, 0}, {100, 200}}}, {"b", {{100, 0}, {300, 200}}}}},
        {"shrink in proportion to basis",
         [] { return AnyElement(box("root").child(box("a").w(300)).child(box("b").w(300))); },
         {{"a", {{0, 0}, {200, 200}}}, {"b", {{200, 0}, {200, 200}}}}},
        {"shrink stops at min width",
         [] { return AnyElement(box("root").child(box("a").w(300).min_w(280)).child(box("b").w(300))); },
         {{"a", {{0, 0}, {280, 200}}}, {"b", {{280, 0}, {120, 200}}}}},
        {"grow stops at max width",
         [] { return AnyElement(box("root").child(box("a").flex_grow().max_w(50)).child(box("b").flex_grow())); },
         {{"a", {{0, 0}, {50, 200}}}, {"b", {{50, 0}, {350, 200}}}}},
        {"percent sizes and centring",
         [] { return AnyElement(box("root").items_center().justify_center().child(box("a").w(relative(0.5f)).h(relative(0.25f)))); },
         {{"a", {{100, 75}, {200, 50}}}}},
        {"space between and align end",
         [] { return AnyElement(box("root").justify_between().items_end().child(box("a").size(10)).child(box("b").size(20))); },
         {{"a", {{0, 190}, {10, 10}}}, {"b", {{380, 180}, {20, 20}}}}},
        {"wrapping rows",
         [] {
             return AnyElement(box("root").flex_wrap().items_start().gap(10).child(box("a").w(250).h(20)).child(box("b").w(250).h(30)));
         },
         {{"a", {{0, 0}, {250, 20}}}, {"b", {{0, 30}, {250, 30}}}}},
        {"negative margin pulls left",
         [] { return AnyElement(box("root").child(box("a").w(50)).child(box("b").w(50).ml(-10))); },
         {{"b", {{40, 0}, {50, 200}}}}},
        {"absolute with insets",
         [] { return AnyElement(box("root").child(box("a").absolute().top(10).right(20).size(30)).child(box("b").absolute().inset(5))); },
         {{"a", {{350, 10}, {30, 30}}}, {"b", {{5, 5}, {390, 190}}}}},
        {"auto size from content with border",
         [] { return AnyElement(box("root").items_start().child(box("a").border(2).p(3).child(box("c").size(10)))); },
         {{"a", {{0, 0}, {20, 20}}}, {"c", {{5, 5}, {10, 10}}}}},
        {"auto margins on both sides centre",
         [] { return AnyElement(box("root").child(box("a").w(100).h(20).mx_auto().my_auto())); },
         {{"a", {{150, 90}, {100, 20}}}}},
        {"an auto margin pushes what follows to the end and beats justify",
         [] {
             return AnyElement(box("root").justify_center().items_start().child(box("a").size(50))
                                   .child(box("b").size(50).ml_auto()).child(box("c").size(50)));
         },
         {{"a", {{0, 0}, {50, 50}}}, {"b", {{300, 0}, {50, 50}}}, {"c", {{350, 0}, {50, 50}}}}},
        {"free space is shared by all auto margins of a line",
         [] { return AnyElement(box("root").child(box("a").w(100).mx_auto()).child(box("b").w(100).mx_auto())); },
         {{"a", {{50, 0}, {100, 200}}}, {"b", {{250, 0}, {100, 200}}}}},
        {"auto margins get nothing when the line is full",
         [] { return AnyElement(box("root").child(box("a").w(300).flex_shrink_0()).child(box("b").w(150).flex_shrink_0().ml_auto())); },
         {{"b", {{300, 0}, {150, 200}}}}},
        {"a cross auto margin pushes down and stops stretching",
         [] { return AnyElement(box("root").flex_col().child(box("a").h(20).ml_auto().w(40)).child(box("b").h(20).mt_auto())); },
         {{"a", {{360, 0}, {40, 20}}}, {"b", {{0, 180}, {400, 20}}}}},
        {"reversed column",
         [] { return AnyElement(box("root").flex_col_reverse().child(box("a").h(20)).child(box("b").h(30))); },
         {{"a", {{0, 180}, {400, 20}}}, {"b", {{0, 150}, {400, 30}}}}},
    };
    TextSystem text;
    for (const auto& c : cases) {
        AnyElement root = c.build();
        LayoutContext cx(text, nullptr, nullptr);
        layout_tree(*root, {400, 200}, cx);
        for (auto& [id, bounds] : c.expected) {
            Element* e = find(*root, id);
            ASSERT_NE(e, nullptr) << c.name << ": " << id;
            EXPECT_EQ(e->bounds, bounds) << c.name << ": " << id << " at (" << e->bounds.origin.x << ", "
                                         << e->bounds.origin.y << ") size " << e->bounds.size.width << "x"
                                         << e->bounds.size.height;
        }
    }
}

TEST(FlexLayoutTest, BaselineAlignmentLinesUpTheFirstLinesOfText) {
    TextSystem text;
    LayoutContext cx(text, nullptr, nullptr);
    AnyElement root = box("root").flex_col().items_start().child(
        box("row").items_baseline().child(kelv::text("Big").id("big").text_size(32))
            .child(box("padded").pt(7).child(kelv::text("small").id("small").text_size(12)))
            .child(box("plain").size(10)));
    layout_tree(*root, {400, 200}, cx);
    auto* big = find(*root, "big");
    auto* small = find(*root, "small");
    auto* plain = find(*root, "plain");
    float big_line = big->bounds.origin.y + *big->baseline(cx);
    float small_line = small->bounds.origin.y + *small->baseline(cx);
    EXPECT_NEAR(big_line, small_line, 0.01) << "padding above the small text is taken into account";
    EXPECT_NEAR(plain->bounds.bottom(), big_line, 0.01) << "a box without text sits on the baseline";
    EXPECT_FLOAT_EQ(big->bounds.origin.y, 0) << "the item with the deepest baseline starts the line";
    auto* row = find(*root, "row");
    EXPECT_GE(row->bounds.size.height + 0.01f, small->bounds.bottom() - row->bounds.origin.y)
        << "the line grows to hold the shifted items";
    EXPECT_EQ(first_baseline(*row, cx), std::optional<float>(big_line - row->bounds.origin.y));
}

TEST(FlexLayoutTest, ScrollingBoxRecordsContentAndOffsetsChildren) {
    TextSystem text;
    ScrollHandle scroll;
    scroll.set_offset({0, 0});
    auto build = [&] {
        auto list = box("list").flex_col().h(100).overflow_y_scroll().track_scroll(scroll);
        for (int i = 0; i < 10; ++i) list = std::move(list).child(div().id(ElementId("row", i)).h(30));
        return AnyElement(box("root").flex_col().child(std::move(list)));
    };
    LayoutContext cx(text, nullptr, nullptr);
    AnyElement root = build();
    layout_tree(*root, {200, 300}, cx);
    EXPECT_EQ(scroll.content_size().height, 300);
    EXPECT_EQ(scroll.max_offset().y, 200);
    scroll.set_offset({0, 45});
    root = build();
    layout_tree(*root, {200, 300}, cx);
    EXPECT_EQ(find(*root, "row:2")->bounds.origin.y, 60 - 45);
    scroll.set_offset({0, 1000});
    EXPECT_EQ(scroll.offset().y, 200) << "offsets clamp to the content";
}

TEST(FlexLayoutTest, TextWrapsAtTheBoxWidth) {
    TextSystem text;
    LayoutContext cx(text, nullptr, nullptr);
    std::string words = "several words that will not fit on one line of a narrow box";
    AnyElement root = box("root").flex_col().items_start().child(box("narrow").w(80).child(kelv::text(words).id("t")))
                          .child(box("wide").child(kelv::text("short").id("s")));
    layout_tree(*root, {400, 400}, cx);
    Element* t = find(*root, "t");
    EXPECT_LE(t->bounds.size.width, 80);
    EXPECT_GT(t->bounds.size.height, 40) << "wrapped onto several lines";
    EXPECT_EQ(find(*root, "narrow")->bounds.size.height, t->bounds.size.height);
    Element* s = find(*root, "s");
    EXPECT_GT(s->bounds.size.width, 10);
    EXPECT_LT(s->bounds.size.height, 30);
}

}  // namespace
}  // namespace kelv
