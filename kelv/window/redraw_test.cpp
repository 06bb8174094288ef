// Redrawing only what changed: which windows redraw after a notify, and which pixels a
// frame paints again. A partial frame must show exactly what a full repaint shows.
#include <gtest/gtest.h>

#include <cstring>

#include "kelv/element/media.h"
#include "kelv/element/overlay.h"
#include "kelv/element/virtual_list.h"
#include "kelv/testing/test_app.h"

namespace kelv {
namespace {

struct Counter {
    int value = 0;
    AnyElement render(Window&, Context<Counter>&) {
        return div().size_full().bg(rgb(0xffffff)).child(text("count " + std::to_string(value)).id("count"));
    }
};

TEST(RedrawTest, ANotifyRedrawsOnlyTheWindowsThatShowedTheEntity) {
    TestApp t;
    auto a = t.app().new_entity_value(Counter{});
    auto b = t.app().new_entity_value(Counter{});
    auto wa = t.open_view({200, 100}, a);
    auto wb = t.open_view({200, 100}, b);
    int frames_a = t.window(wa).frames_drawn(), frames_b = t.window(wb).frames_drawn();
    int presented_b = t.platform_window(wb).frames_drawn();

    a.update(t.app(), [](Counter& c, Context<Counter>& cx) {
        ++c.value;
        cx.notify();
    });
    t.run_until_parked();
    EXPECT_EQ(t.window(wa).frames_drawn(), frames_a + 1);
    EXPECT_EQ(t.window(wb).frames_drawn(), frames_b) << "the other window did not show `a`";
    EXPECT_EQ(t.platform_window(wb).frames_drawn(), presented_b);

    // A model read through a handle counts as shown too.
    auto model = t.app().new_entity_value(Counter{});
    auto wc = t.open_window({200, 100}, [model](Window&, App& app) { return text(std::to_string(model.read(app).value)); });
    int frames_c = t.window(wc).frames_drawn();
    frames_a = t.window(wa).frames_drawn();
    model.update(t.app(), [](Counter& c, Context<Counter>& cx) {
        c.value = 7;
        cx.notify();
    });
    t.run_until_parked();
    EXPECT_EQ(t.window(wc).frames_drawn(), frames_c + 1);
    EXPECT_EQ(t.window(wa).frames_drawn(), frames_a);
}

// A list with a hovered row, a shadowed menu over it and a row that changes colour.
struct Scene {
    ScrollHandle scroll;
    size_t marked = 3;
    bool menu = false;
    AnyElement render(Window&, App&) {
        auto list = virtual_list("rows", 1000, [this](const ItemPlace& at, Window&, App&) -> AnyElement {
                        size_t i = at.index;
                        return div()
                                               .id(ElementId("row", i))
                                               .h(20)
                                               .px(4)
                                               .gap(4)
                                               .bg(i == marked ? rgb(0x3b82f6) : i % 2 ? rgb(0xf4f5f7) : rgb(0xffffff))
                                               .hover([](Style& s) { s.background = rgb(0xdde6f5); })
                                               .child(text("Row " + std::to_string(i) + " 보고서").flex_1().truncate())
                                               .child(text(std::to_string(i * 7) + " KB").w(60));
                    })
                        .item_height(20)
                        .track_scroll(scroll)
                        .flex_1();
        auto root = div().size_full().flex_col().text_size(13).bg(rgb(0xfafafa)).child(
            div().h(24).bg(rgb(0xeceff3)).border_b(1).border_color(rgb(0xd0d4da)).child(text("Name")));
        root = std::move(root).child(std::move(list));
        if (menu)
            root = std::move(root).child(deferred(anchored().at({60, 80}).child(
                div().id("menu").w(120).p(4).bg(rgb(0xffffff)).rounded(6)
                    .shadow({BoxShadow{hsla(0, 0, 0, 0.3f), {0, 2}, 8, 0}})
                    .child(text("Open")).child(text("Rename")))));
        return root;
    }
};

void expect_same_as_full_repaint(TestApp& t, WindowId w, const char* step) {
    auto& win = t.window(w);
    std::vector<uint8_t> partial(win.frame_pixels().begin(), win.frame_pixels().end());
    const auto& presented = t.platform_window(w).last_frame();
    for (int y = 0; y < win.frame_height(); ++y)
        ASSERT_EQ(std::memcmp(presented.data() + size_t(y) * size_t(win.frame_width()) * 4,
                              partial.data() + size_t(y) * size_t(win.frame_stride()), size_t(win.frame_width()) * 4),
                  0)
            << step << ": the platform holds another picture, row " << y;
    win.invalidate_pixels();
    win.draw();
    ASSERT_TRUE(win.last_damage().full);
    auto full = win.frame_pixels();
    ASSERT_EQ(partial.size(), full.size());
    size_t differing = 0;
    for (size_t k = 0; k < full.size(); ++k) differing += partial[k] != full[k];
    EXPECT_EQ(differing, 0u) << step;
}

long painted_area(const FrameDamage& d) {
    long area = 0;
    for (auto& r : d.rects) area += long(r.width) * r.height;
    return area;
}

TEST(RedrawTest, PartialFramesShiftScrolledRowsAndMatchAFullRepaint) {
    TestApp t;
    Scene scene;
    auto w = t.open_window({300, 600}, [&](Window& win, App& app) { return scene.render(win, app); });
    auto& win = t.window(w);
    const long window_area = 300 * 600;

    t.mouse_move(w, {100, 100});
    EXPECT_LT(painted_area(win.last_damage()), window_area / 10) << "hover repaints the hovered row only";
    expect_same_as_full_repaint(t, w, "hover");

    t.scroll(w, {100, 100}, ScrollDelta::pixels(0, -60));
    ASSERT_TRUE(win.last_damage().blit_area.has_value()) << "a scroll shifts the pixels it can keep";
    EXPECT_EQ(win.last_damage().blit_dy, -60);
    EXPECT_LT(painted_area(win.last_damage()), window_area / 3) << "the uncovered strip, the rows at the edges, hover";
    expect_same_as_full_repaint(t, w, "scroll down");

    t.scroll(w, {100, 100}, ScrollDelta::pixels(0, 25));
    expect_same_as_full_repaint(t, w, "scroll up by a part of a row");

    scene.marked = 5;
    win.refresh();
    t.run_until_parked();
    EXPECT_LT(painted_area(win.last_damage()), window_area / 10) << "a row that changed colour";
    expect_same_as_full_repaint(t, w, "row colour");

    scene.menu = true;
    win.refresh();
    t.run_until_parked();
    expect_same_as_full_repaint(t, w, "menu opened");
    t.scroll(w, {250, 200}, ScrollDelta::pixels(0, -40));
    expect_same_as_full_repaint(t, w, "scroll under the menu");
    scene.menu = false;
    win.refresh();
    t.run_until_parked();
    expect_same_as_full_repaint(t, w, "menu closed");

    win.refresh();
    t.run_until_parked();
    EXPECT_TRUE(win.last_damage().empty()) << "nothing changed, nothing painted";
}

}  // namespace
}  // namespace kelv

namespace kelv {
namespace {

// A canvas is painted again when what it names as its inputs changes, and not when only
// something beside it does; one without inputs is painted on every frame.
TEST(RedrawTest, ACanvasRepaintsWhenItsInputsChange) {
    TestApp t;
    int painted_with = 0, painted_without = 0;
    size_t level = 1, label = 0;
    auto w = t.open_window({200, 100}, [&](Window&, App&) {
        auto bar = [](size_t of, int& count) {
            return [of, &count](Bounds b, CanvasPainter& p) {
                ++count;
                p.fill_rect({b.origin, {b.size.width * float(of) / 4, b.size.height}}, rgb(0x2060d0));
            };
        };
        return div().size_full().flex_col().gap(10).bg(rgb(0xffffff))
            .child(canvas(bar(level, painted_with)).depends_on(level).h(20).w(100))
            .child(text("label " + std::to_string(label)).h(20))
            .child(canvas(bar(level, painted_without)).h(20).w(100));
    });
    auto& win = t.window(w);
    ASSERT_EQ(painted_with, 1);
    ASSERT_EQ(painted_without, 1);

    label = 1;  // only the text beside the canvases changes
    win.refresh();
    t.run_until_parked();
    EXPECT_EQ(painted_with, 1);
    EXPECT_EQ(painted_without, 2);

    level = 3;
    win.refresh();
    t.run_until_parked();
    EXPECT_EQ(painted_with, 2);
    expect_same_as_full_repaint(t, w, "the bar grew");
}

}  // namespace
}  // namespace kelv
