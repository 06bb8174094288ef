#include "kelv/element/virtual_list.h"

#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/element/text_input.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

// Every tenth item is a 40 px group heading; the rest are 20 px rows.
float height_of(size_t i) { return i % 10 == 0 ? 40.f : 20.f; }

TEST(VirtualListTest, ItemsOfMixedHeightsFollowOneAnotherAndOnlyThoseInViewAreBuilt) {
    TestApp t;
    VirtualListHandle handle;
    std::vector<size_t> built;
    auto w = t.open_window({300, 200}, [&](Window&, App&) {
        return div().size_full().flex_col().child(
            virtual_list("items", 10'000,
                         [&](const ItemPlace& at, Window&, App&) -> AnyElement {
                             built.push_back(at.index);
                             return div().id(ElementId("item", at.index)).h(height_of(at.index)).w(at.width);
                         })
                .track(handle)
                .flex_1());
    });
    EXPECT_EQ(t.bounds_of(w, "item:0")->size.height, 40);
    EXPECT_EQ(t.bounds_of(w, "item:1")->origin.y, 40);
    EXPECT_EQ(t.bounds_of(w, "item:2")->origin.y, 60);
    EXPECT_EQ(t.bounds_of(w, "item:8")->origin.y, 180) << "past the heading: 40 + 7 x 20";
    EXPECT_FALSE(t.bounds_of(w, "item:9").has_value()) << "starts at the bottom edge";
    EXPECT_EQ(t.bounds_of(w, "item:1")->size.width, 300) << "the builder got the list's width";
    EXPECT_LE(handle.visible_items().second, 11u);

    built.clear();
    handle.scroll_to_item(5'000);
    t.window(w).refresh();
    t.run_until_parked();
    t.window(w).refresh();  // once measured, the item settles where it belongs
    t.run_until_parked();
    auto b = t.bounds_of(w, "item:5000");
    ASSERT_TRUE(b.has_value());
    EXPECT_GE(b->origin.y, 0);
    EXPECT_LE(b->bottom(), 200);
    EXPECT_LT(built.size(), 40u) << "a jump builds the rows in view, not the rows before";
    auto& a11y = t.platform_window(w).accessibility_tree();
    const AccessibilityNode* list = t.platform_window(w).accessibility_node("items");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role, "list");
    EXPECT_EQ(list->set_size, 10'000u);
    const AccessibilityNode* item = t.platform_window(w).accessibility_node("item:5000");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role, "listitem");
    EXPECT_EQ(item->position_in_set, 5'001u);
    (void)a11y;
}

// Padding and border inset the items once, in lists and grids alike, at the top and scrolled.
TEST(VirtualListTest, PaddingAndBorderInsetItemsOnce) {
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "list");
        TestApp t;
        VirtualListHandle handle;
        auto w = t.open_window({300, 200}, [&](Window&, App&) {
            auto build = [](const ItemPlace& at, Window&, App&) -> AnyElement {
                return div().id(ElementId("item", at.index)).h(20.f);
            };
            auto list = grid ? virtual_grid("items", 1'000, {280, 20}, build) : virtual_list("items", 1'000, build).item_height(20);
            return div().size_full().flex_col().child(std::move(list).track(handle).pl(10).pt(4).border(1).flex_1());
        });
        auto first = t.bounds_of(w, "item:0");
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->origin.x, 11) << "10 px padding and a 1 px border, not twice that";
        EXPECT_EQ(first->origin.y, 5);
        EXPECT_EQ(t.bounds_of(w, "item:1")->origin.y, 25);

        // Scrolled 22 px, item 0 still shows 3 px at the top, over the padding.
        kelv::ScrollHandle scroll = handle.scroll();
        scroll.set_offset({0, 22});
        t.window(w).refresh();
        t.run_until_parked();
        auto peeking = t.bounds_of(w, "item:0");
        ASSERT_TRUE(peeking.has_value()) << "a row seen through the padding is built";
        EXPECT_EQ(peeking->origin.y, 5 - 22);

        handle.scroll_to_item(500);
        t.window(w).refresh();
        t.run_until_parked();
        auto b = t.bounds_of(w, "item:500");
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->origin.x, 11);
        EXPECT_GE(b->origin.y, 5) << "a revealed item is inside the padding";
        EXPECT_LE(b->bottom(), 200 - 1);
    }
}

// At the end of a million 26 px rows the offsets are past what a float holds
// to the pixel: the rows still lie exactly one pitch apart below a header of
// an odd height, whose sum with a row's offset is a float's tie.
TEST(VirtualListTest, TheLastRowsOfAMillionLieExactlyOnePitchApart) {
    TestApp t;
    VirtualListHandle handle;
    constexpr size_t count = 1'000'000;
    auto w = t.open_window({300, 600}, [&](Window&, App&) {
        return div().size_full().flex_col().child(div().h(157).flex_none()).child(
            virtual_list("items", count,
                         [](const ItemPlace& at, Window&, App&) -> AnyElement {
                             return div().id(ElementId("item", at.index)).child(div().id(ElementId("cell", at.index)).h(10));
                         })
                .item_height(26)
                .track(handle)
                .flex_1());
    });
    handle.scroll_to_item(count - 1);
    t.window(w).refresh();
    t.run_until_parked();
    const auto [first, end] = handle.visible_items();
    ASSERT_EQ(end, count) << "the last row is built";
    ASSERT_GT(end - first, 10u);
    for (size_t index = first + 1; index < end; ++index) {
        SCOPED_TRACE(index);
        const auto above = t.bounds_of(w, "item:" + std::to_string(index - 1));
        const auto row = t.bounds_of(w, "item:" + std::to_string(index));
        const auto cell = t.bounds_of(w, "cell:" + std::to_string(index));
        ASSERT_TRUE(above && row && cell);
        EXPECT_EQ(row->origin.y - above->origin.y, 26);
        EXPECT_EQ(cell->origin.y, row->origin.y) << "the row's own content sits on it";
    }
    // The scroll offset itself is a float there: the end is as near as it lets.
    EXPECT_NEAR(t.bounds_of(w, "item:" + std::to_string(count - 1))->bottom(), 600, 2) << "the last row ends at the bottom";
}

TEST(VirtualListTest, APageIsTheRowsWhollyInView) {
    struct Case {
        const char* what;
        float window_height;
        bool grid;
        size_t page_rows;
    };
    const Case cases[] = {
        {"22 rows of 20 px in 450 px", 450, false, 22},
        {"a row cut at the bottom is not in the page", 459, false, 22},
        {"a view lower than a row still pages by one", 10, false, 1},
        {"four 80 px grid rows and their three 10 px gaps fill 350 px", 350, true, 4},
        {"a pixel less holds three", 349, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp t;
        VirtualListHandle handle;
        t.open_window({300, c.window_height}, [&](Window&, App&) {
            auto item = [](const ItemPlace& at, Window&, App&) -> AnyElement { return div().id(ElementId("item", at.index)); };
            VirtualList list = c.grid ? virtual_grid("items", 1000, {100, 80}, item).gap(10)
                                      : virtual_list("items", 1000, item).item_height(20);
            return div().size_full().flex_col().child(std::move(list).track(handle).flex_1());
        });
        EXPECT_EQ(handle.page_rows(), c.page_rows);
    }
}

TEST(VirtualGridTest, ColumnsFollowTheWidthInTheSameFrameAsAResize) {
    TestApp t;
    VirtualListHandle handle;
    std::vector<float> widths;
    auto w = t.open_window({420, 300}, [&](Window&, App&) {
        widths.clear();
        return div().size_full().flex_col().child(
            virtual_grid("icons", 100, {100, 80},
                         [&](const ItemPlace& at, Window&, App&) -> AnyElement {
                             widths.push_back(at.width);
                             return div().id(ElementId("cell", at.index)).child(text(std::to_string(at.index)));
                         })
                .track(handle)
                .gap(10)
                .flex_1());
    });
    EXPECT_EQ(handle.columns(), 3u) << "420 px hold three 100 px cells with 10 px gaps, not four";
    EXPECT_FLOAT_EQ(t.bounds_of(w, "cell:1")->size.width, (420 - 20) / 3.f);
    EXPECT_EQ(t.bounds_of(w, "cell:3")->origin.y, 90) << "the second row: 80 + 10";

    t.platform_window(w).simulate_resize({640, 300});
    t.run_until_parked();
    EXPECT_EQ(handle.columns(), 5u);
    ASSERT_FALSE(widths.empty());
    for (float width : widths) EXPECT_FLOAT_EQ(width, (640 - 40) / 5.f) << "no cell of the new frame was built for the old width";
    EXPECT_EQ(t.bounds_of(w, "cell:5")->origin.y, 90);
    EXPECT_EQ(t.platform_window(w).accessibility_node("cell:7")->role, "gridcell");
}

// A view whose rows hold inputs; the builder reaches the view through its context.
struct Names {
    std::vector<TextInputHandle> inputs = std::vector<TextInputHandle>(1000);
    std::vector<size_t> clicked;
    VirtualListHandle list;

    AnyElement render(Window&, Context<Names>& cx) {
        return div().size_full().flex_col().child(
            virtual_list(cx, "names", inputs.size(), &Names::row).item_height(24).track(list).flex_1());
    }
    static AnyElement row(Names& self, const ItemPlace& at, Window&, Context<Names>& cx) {
        return div()
            .id(ElementId("row", at.index))
            .h(24)
            .on_click(cx.listener<ClickEvent>([i = at.index](Names& v, const ClickEvent&, Window&, Context<Names>&) {
                v.clicked.push_back(i);
            }))
            .child(text_input(self.inputs[at.index]).id(ElementId("input", at.index)).w(200));
    }
};

TEST(VirtualListTest, RowsReachTheirViewThroughItsContextAndAFocusedRowKeepsItsKeysOutOfView) {
    TestApp t;
    auto names = t.app().new_entity_value(Names{});
    auto w = t.open_view({300, 200}, names);
    t.click(w, t.bounds_of(w, "row:2")->origin + Point{250, 10});
    EXPECT_EQ(names.read(t.app()).clicked, std::vector<size_t>{2});

    t.click_id(w, "input:3");
    t.type_text(w, "ab");
    auto& view = names.read(t.app());
    EXPECT_EQ(view.inputs[3].text(), "ab");

    t.scroll(w, {100, 100}, ScrollDelta::pixels(0, -24 * 500));
    ASSERT_FALSE(t.bounds_of(w, "row:500") == std::nullopt);
    EXPECT_TRUE(view.inputs[3].focus_handle().is_focused(t.window(w)));
    ASSERT_NE(t.window(w).element_by_id("input:3"), nullptr) << "the focused row stays built";
    t.type_text(w, "cd");
    EXPECT_EQ(view.inputs[3].text(), "abcd") << "keys typed out of view still arrive";
    EXPECT_EQ(t.window(w).hit_test(t.window(w).element_by_id("input:3")->bounds.center()).size(), 0u)
        << "the row out of view takes no clicks";
}

}  // namespace
}  // namespace kelv
