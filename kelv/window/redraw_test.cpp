// Redrawing only what changed: which windows redraw after a notify, and which pixels a
// frame paints again. A partial frame must show exactly what a full repaint shows.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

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

// An opaque BGRA picture is drawn from its own pixels, any other from a converted copy; both
// show the same colours. The window holds on to the pixels it drew from even after their maker
// let go, and an image written over under a new id is drawn again.
TEST(RedrawTest, PicturesShowTheirColoursWhetherDrawnFromTheirOwnPixelsOrAConvertedCopy) {
    struct Case {
        const char* name;
        PixelFormat format;
        std::array<uint8_t, 4> pixel;  // as stored
        std::array<uint8_t, 3> shown;  // B, G, R on white
    };
    const Case cases[] = {
        {"opaque BGRA red", PixelFormat::bgra, {0, 0, 255, 255}, {0, 0, 255}},
        {"opaque RGBA blue", PixelFormat::rgba, {0, 0, 255, 255}, {255, 0, 0}},
        {"half-clear BGRA green", PixelFormat::bgra, {0, 255, 0, 128}, {127, 255, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp t;
        auto image = std::make_shared<ImageData>();
        image->width = 8;
        image->height = 4;
        image->format = c.format;
        for (int i = 0; i < 32; ++i) image->pixels.insert(image->pixels.end(), c.pixel.begin(), c.pixel.end());
        image->id = next_image_id();
        std::shared_ptr<const ImageData> shown = image;
        auto w = t.open_window({40, 20}, [&shown](Window&, App&) {
            return div().size_full().bg(rgb(0xffffff)).child(img(shown).object_fit(ObjectFit::fill).size_full());
        });
        auto pixel_at_middle = [&] {
            const auto& frame = t.platform_window(w).last_frame();
            const size_t at = (size_t(10) * size_t(t.platform_window(w).frame_width()) + 20) * 4;
            return std::array<int, 3>{frame.at(at), frame.at(at + 1), frame.at(at + 2)};
        };
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixel_at_middle()[k], c.shown[k], 2) << "channel " << k;

        // The maker drops its picture; the window draws on from the one it holds.
        image.reset();
        t.window(w).refresh();
        t.run_until_parked();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixel_at_middle()[k], c.shown[k], 2) << "channel " << k << " after";
    }

    // Written over in place under a new id, as a player reuses a picture's pixels: the new colour shows.
    TestApp t;
    auto image = std::make_shared<ImageData>(ImageData{4, 4, PixelFormat::bgra, std::vector<uint8_t>(64, 255), next_image_id()});
    auto w = t.open_window({40, 20}, [&image](Window&, App&) {
        return div().size_full().bg(rgb(0x000000)).child(img(image).object_fit(ObjectFit::fill).size_full());
    });
    for (size_t at = 0; at < image->pixels.size(); at += 4) image->pixels[at + 1] = 0;  // white to magenta
    image->id = next_image_id();
    t.window(w).refresh();
    t.run_until_parked();
    const auto& frame = t.platform_window(w).last_frame();
    const size_t at = (size_t(10) * size_t(t.platform_window(w).frame_width()) + 20) * 4;
    EXPECT_GT(frame.at(at), 250);
    EXPECT_LT(frame.at(at + 1), 5);
    EXPECT_GT(frame.at(at + 2), 250);
}

}  // namespace
}  // namespace kelv
