#include <gtest/gtest.h>

#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/element/text_input.h"
#include "kelv/element/virtual_list.h"
#include "kelv/testing/test_app.h"
#include "test_support/temp_folder.h"

namespace kelv {
namespace {

TEST(VirtualListTest, RowsOfOneHeightBuildOnlyThoseInViewOfAHundredThousand) {
    TestApp t;
    std::vector<size_t> built;
    VirtualListHandle list;
    auto w = t.open_window({300, 200}, [&](Window&, App&) {
        built.clear();
        return div().size_full().flex_col().child(
            virtual_list("rows", 100'000,
                         [&](const ItemPlace& at, Window&, App&) -> AnyElement {
                             built.push_back(at.index);
                             return div().id(ElementId("row", at.index)).h(20).child(text("row " + std::to_string(at.index)));
                         })
                .item_height(20)
                .track(list)
                .flex_1());
    });
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.front(), 0u);
    EXPECT_LE(built.size(), 12u) << "200 px of 20 px rows, plus one";
    EXPECT_EQ(list.scroll().content_size().height, 2'000'000.f);
    EXPECT_EQ(t.bounds_of(w, "row:3")->origin.y, 60);

    list.scroll_to_item(50'000);
    t.window(w).refresh();
    t.run_until_parked();
    auto b = t.bounds_of(w, "row:50000");
    ASSERT_TRUE(b.has_value());
    EXPECT_GE(b->top(), 0);
    EXPECT_LE(b->bottom(), 200);
    EXPECT_LE(built.size(), 12u);

    t.scroll(w, {100, 100}, ScrollDelta::pixels(0, -40));
    auto after = t.bounds_of(w, "row:50000");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->top(), b->top() - 40);
}

TEST(TextInputTest, EditsSelectsSubmitsAndMasks) {
    TestApp t;
    TextInputHandle input;
    std::string submitted;
    input.on_submit([&](const std::string& s, Window&, App&) { submitted = s; });
    bool masked = false;
    auto w = t.open_window({300, 100}, [&](Window&, App&) {
        return div().size_full().p(10).child(
            text_input(input).id("name").w(200).h(24).placeholder("Name").mask(masked));
    });
    t.click_id(w, "name");
    EXPECT_TRUE(input.focus_handle().is_focused(t.window(w)));
    t.type_text(w, "héllo");
    EXPECT_EQ(input.text(), "héllo");
    t.key(w, "backspace");
    t.key(w, "left");
    t.key(w, "left");
    t.type_text(w, "X");
    EXPECT_EQ(input.text(), "héXll");
    t.key(w, "shift-end");
    EXPECT_EQ(input.selection(), (TextRange{4, 6}));
    t.type_text(w, "y");
    EXPECT_EQ(input.text(), "héXy");
    t.key(w, "ctrl-a");
    t.key(w, "delete");
    EXPECT_EQ(input.text(), "");
    t.type_text(w, "안녕");
    t.key(w, "enter");
    EXPECT_EQ(submitted, "안녕");

    // Input-method text comes through the handler the window installed.
    auto* handler = t.platform_window(w).input_handler();
    ASSERT_NE(handler, nullptr);
    handler->replace_and_mark_text_in_range(std::nullopt, "하", TextRange{3, 3});
    EXPECT_EQ(handler->marked_text_range(), (TextRange{6, 9}));
    handler->replace_text_in_range(std::nullopt, "한");
    EXPECT_EQ(input.text(), "안녕한");
    EXPECT_FALSE(handler->marked_text_range().has_value());

    masked = true;
    t.window(w).refresh();
    t.run_until_parked();
    auto* element = dynamic_cast<TextInput*>(t.window(w).element_by_id("name"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->display_text(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
}

// A name whose direction override would turn "fdp.exe" around on the line is
// drawn with the override as its escape; the text and its offsets stay the
// name's own bytes.
TEST(TextInputTest, AnEscapingInputDrawsDirectionOverridesAndControlsAsEscapes) {
    TestApp t;
    TextInputHandle input;
    input.set_text("invoice\u202Efdp.exe\x01");
    auto w = t.open_window({400, 100}, [&](Window&, App&) {
        return div().size_full().p(10).child(text_input(input).id("name").w(360).h(24).show_escapes());
    });
    t.run_until_parked();
    auto* element = dynamic_cast<TextInput*>(t.window(w).element_by_id("name"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->display_text(), "invoice\\u{202e}fdp.exe\\u{1}");
    EXPECT_EQ(input.text(), "invoice\u202Efdp.exe\x01");
    EXPECT_EQ(element->to_display_index(10), 15u) << "after the override: after its escape";
    EXPECT_EQ(element->to_text_index(15), 10u);
    EXPECT_EQ(element->to_text_index(9), 7u) << "inside the escape, nearer its start";
    EXPECT_EQ(element->to_text_index(14), 10u) << "inside the escape, nearer its end";
    EXPECT_EQ(element->to_text_index(100), input.text().size());
}

TEST(OverlayTest, AnchoredOverlayStaysInsideTheWindowAndPaintsAboveLaterSiblings) {
    TestApp t;
    int menu_clicks = 0, below_clicks = 0;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        return div()
            .size_full()
            .child(div().id("host").size(10).child(deferred(anchored().at({180, 90}).child(
                div().id("menu").w(60).h(40).bg(rgb(0x202020)).on_click([&](const ClickEvent&, Window&, App&) { ++menu_clicks; })))))
            .child(div().id("later").absolute().inset(0).on_click([&](const ClickEvent&, Window&, App&) { ++below_clicks; }));
    });
    auto menu = *t.bounds_of(w, "menu");
    EXPECT_EQ(menu, (Bounds{{140, 60}, {60, 40}}));
    t.click(w, menu.center());
    EXPECT_EQ(menu_clicks, 1);
    EXPECT_EQ(below_clicks, 0) << "the deferred menu lies above everything else";
}

// Where a 60 x 40 element anchored in a 200 x 100 window ends up.
TEST(OverlayTest, AnchoredElementThatWouldStickOutFlipsOrSlidesInsideTheMargin) {
    const struct {
        const char* what;
        Point at;
        AnchorFit fit;
        float margin;
        float height;
        Bounds expected;
    } cases[] = {
        {"fits where it is put", {20, 10}, AnchorFit::flip, 8, 40, {{20, 10}, {60, 40}}},
        {"slid in at the bottom right", {180, 90}, AnchorFit::slide, 0, 40, {{140, 60}, {60, 40}}},
        {"slid to the margin", {180, 90}, AnchorFit::slide, 8, 40, {{132, 52}, {60, 40}}},
        {"flipped to the left of and above its position", {180, 90}, AnchorFit::flip, 8, 40, {{120, 50}, {60, 40}}},
        {"flipped sideways only where the other side has room", {30, 70}, AnchorFit::flip, 8, 40, {{30, 30}, {60, 40}}},
        {"slid where neither side has room", {100, 50}, AnchorFit::flip, 8, 60, {{100, 32}, {60, 60}}},
        {"taller than the room left starts at the margin", {100, 50}, AnchorFit::flip, 8, 120, {{100, 8}, {60, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp t;
        auto w = t.open_window({200, 100}, [&](Window&, App&) {
            return div().size_full().child(deferred(
                anchored().at(c.at).fit_by(c.fit).window_margin(c.margin).child(div().id("menu").w(60).h(c.height))));
        });
        EXPECT_EQ(*t.bounds_of(w, "menu"), c.expected);
    }
}

// Without a position the element stays where it was laid out, its margin kept.
TEST(OverlayTest, AnchoredElementWithoutAPositionKeepsItsMargin) {
    TestApp t;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        return div().size_full().p(10).child(div().id("button").h(20).child(deferred(anchored().child(
            div().id("menu").mt(4).w(60).h(30)))));
    });
    EXPECT_EQ(*t.bounds_of(w, "menu"), (Bounds{{10, 14}, {60, 30}}));
}

struct PixelStats {
    double mean_r = 0, mean_g = 0, mean_b = 0;
    size_t dark = 0;  // pixels with luminance below 128
    size_t distinct_greens = 0;
};

PixelStats stats(const Window& win) {
    PixelStats s;
    size_t n = 0;
    for (int y = 0; y < win.frame_height(); ++y)
        for (int x = 0; x < win.frame_width(); ++x) {
            const uint8_t* p = win.frame_pixels().data() + size_t(y) * win.frame_stride() + x * 4;
            s.mean_r += p[2];
            s.mean_g += p[1];
            s.mean_b += p[0];
            if ((p[0] + p[1] + p[2]) / 3 < 128) ++s.dark;
            ++n;
        }
    s.mean_r /= double(n);
    s.mean_g /= double(n);
    s.mean_b /= double(n);
    return s;
}

TEST(PaintTest, SmallViewPaintsAndWritesAPng) {
    vorna::testing::TempFolder temp;
    TestApp t;
    t.app().set_asset_loader([](std::string_view path) -> std::optional<std::string> {
        if (path != "icons/dot.svg") return std::nullopt;
        return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="5"/></svg>)");
    });
    auto w = t.open_window({120, 80}, [&](Window&, App&) {
        return div()
            .size_full()
            .bg(rgb(0xffffff))
            .p(10)
            .gap(6)
            .flex_col()
            .child(div().h(20).rounded(6).bg(rgb(0x2060d0)).border(1).border_color(rgb(0x103070)))
            .child(div().flex_row().gap(4).items_center().text_color(rgb(0x000000)).text_size(12)
                       .child(svg("icons/dot.svg").size(12).text_color(rgb(0x00a000)))
                       .child(text("파일 Files")))
            .child(canvas([](Bounds b, CanvasPainter& p) {
                       Path path;
                       path.move_to(b.origin).quadratic_to({b.center().x, b.bottom()}, {b.right(), b.top()}).close();
                       p.fill(path, rgb(0xd02020));
                   }).h(14).w(100));
    });
    auto& win = t.window(w);
    auto s = stats(win);
    EXPECT_GT(s.mean_r, 150) << "mostly white";
    EXPECT_GT(s.dark, 400u) << "the blue bar, text and shape darken part of the frame";
    EXPECT_LT(s.dark, 4000u);
    // Each part shows where it was laid out: the bar's blue, the icon's green, the curve's red.
    auto at = [&](int x, int y) {
        const uint8_t* p = win.frame_pixels().data() + size_t(y) * win.frame_stride() + x * 4;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_GT(at(60, 20)[2], 180);
    EXPECT_LT(at(60, 20)[0], 80);
    EXPECT_GT(at(16, 42)[1], 120) << "the tinted icon";
    EXPECT_LT(at(16, 42)[0], 80);
    auto path = temp.path() / "frame.png";
    ASSERT_TRUE(t.write_png(w, path).has_value());
    auto bytes = vorna::testing::read_file(path);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace kelv
