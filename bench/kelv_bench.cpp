// Frames of a window showing a list of text cells with icons, the shape of a file listing:
// one full frame of a 40-row list at 1280x800; a wheel scroll followed by the frame it
// causes in a 100,000-row list at 1920x1080 and 3840x2160 (at 4K also without the test
// platform's copy of the frame, which a display server makes on its side); and a selection
// moving by one row at 3840x2160.
#include <benchmark/benchmark.h>

#include "kelv/element/media.h"
#include "kelv/element/virtual_list.h"
#include "kelv/testing/test_app.h"

namespace {

constexpr const char* kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3h5l2 2h7v9H1z"/></svg>)";

kelv::Div listing_row(size_t i) {
    using namespace kelv;
    return div()
        .id(ElementId("row", i))
        .flex_row()
        .items_center()
        .h(20)
        .px(8)
        .gap(6)
        .bg(i % 2 ? rgb(0xf4f5f7) : rgb(0xffffff))
        .hover([](Style& s) { s.background = rgb(0xdde6f5); })
        .on_click([](const ClickEvent&, Window&, App&) {})
        .child(svg("icons/folder.svg").size(16).text_color(rgb(0x3b82f6)))
        .child(text("Document " + std::to_string(i) + " 보고서.txt").flex_1().truncate())
        .child(text(std::to_string(i * 1234) + " KB").w(90).text_align(TextAlign::right))
        .child(text("2024-05-0" + std::to_string(i % 9 + 1) + " 12:34").w(140))
        .child(text("Text document").w(120).truncate());
}

kelv::AnyElement listing_window(size_t rows) {
    using namespace kelv;
    return div().size_full().flex_col().text_size(13).text_color(rgb(0x202124)).child(
        div().h(32).flex_row().items_center().px(8).bg(rgb(0xeceff3)).border_b(1).border_color(rgb(0xd0d4da))
            .child(text("Name").flex_1()).child(text("Size").w(90)).child(text("Modified").w(140)).child(text("Kind").w(120)))
        .child(virtual_list("listing", rows, [](const ItemPlace& at, Window&, App&) -> AnyElement {
                   return listing_row(at.index);
               })
                   .item_height(20)
                   .flex_1());
}

// Three wheel lines down per frame, turning back at either end of the list.
void scroll_and_redraw(benchmark::State& state, kelv::Size size, bool presenter_copies = true) {
    kelv::TestApp t;
    t.app().set_asset_loader([](std::string_view) { return std::optional<std::string>(kIcon); });
    auto w = t.open_window(size, [](kelv::Window&, kelv::App&) { return listing_window(100'000); });
    auto& pw = t.platform_window(w);
    pw.keep_frames(presenter_copies);
    kelv::Point at{size.width / 2, size.height / 2};
    auto& window = t.window(w);
    float direction = -3;
    int steps = 0;
    double full = 0, painted = 0;
    for (auto _ : state) {
        if (++steps % 1000 == 0) direction = -direction;
        pw.simulate_input(kelv::ScrollWheelEvent{at, kelv::ScrollDelta::lines(0, direction), {}});
        pw.simulate_frame_request();
        benchmark::DoNotOptimize(pw.last_frame().data());
        const auto& d = window.last_damage();
        full += d.full;
        for (auto& r : d.rects) painted += double(r.width) * r.height;
    }
    // Frames painted whole, and the share of the window painted again on average.
    state.counters["full_frames"] = full;
    state.counters["painted_share"] = painted / double(steps) / (double(size.width) * size.height);
}
// The selection moves down one row per frame and nothing else changes: two rows are
// painted again.
void BM_ListSelect3840x2160(benchmark::State& state) {
    using namespace kelv;
    TestApp t;
    t.app().set_asset_loader([](std::string_view) { return std::optional<std::string>(kIcon); });
    size_t selected = 0;
    auto w = t.open_window({3840, 2160}, [&selected](Window&, App&) {
        return div().size_full().flex_col().text_size(13).child(
            virtual_list("listing", 100'000, [&selected](const ItemPlace& at, Window&, App&) -> AnyElement {
                auto row = listing_row(at.index);
                if (at.index == selected) row = std::move(row).bg(rgb(0x3b82f6));
                return row;
            })
                .item_height(20)
                .flex_1());
    });
    auto& pw = t.platform_window(w);
    auto& window = t.window(w);
    for (auto _ : state) {
        selected = (selected + 1) % 100;
        window.refresh();
        pw.simulate_frame_request();
        benchmark::DoNotOptimize(pw.last_frame().data());
    }
}
BENCHMARK(BM_ListSelect3840x2160)->Unit(benchmark::kMillisecond);

void BM_ListScroll1920x1080(benchmark::State& state) { scroll_and_redraw(state, {1920, 1080}); }
void BM_ListScroll3840x2160(benchmark::State& state) { scroll_and_redraw(state, {3840, 2160}); }
void BM_ListScrollFrameworkOnly3840x2160(benchmark::State& state) { scroll_and_redraw(state, {3840, 2160}, false); }
BENCHMARK(BM_ListScroll1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScroll3840x2160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollFrameworkOnly3840x2160)->Unit(benchmark::kMillisecond);

void BM_ListFrame1280x800(benchmark::State& state) {
    kelv::TestApp t;
    t.app().set_asset_loader([](std::string_view) { return std::optional<std::string>(kIcon); });
    auto w = t.open_window({1280, 800}, [](kelv::Window&, kelv::App&) {
        using namespace kelv;
        return div().size_full().flex_col().text_size(13).text_color(rgb(0x202124)).child(
            div().h(32).flex_row().items_center().px(8).bg(rgb(0xeceff3)).border_b(1).border_color(rgb(0xd0d4da))
                .child(text("Name").flex_1()).child(text("Size").w(90)).child(text("Modified").w(140)).child(text("Kind").w(120)))
            .child(virtual_list("listing", 40, [](const ItemPlace& at, Window&, App&) -> AnyElement {
                       return listing_row(at.index);
                   })
                       .item_height(20)
                       .flex_1());
    });
    auto& window = t.window(w);
    for (auto _ : state) {
        window.invalidate_pixels();  // a whole frame, as when the window first shows
        window.draw();
        benchmark::DoNotOptimize(window.frame_pixels().data());
    }
}
BENCHMARK(BM_ListFrame1280x800)->Unit(benchmark::kMillisecond);

}  // namespace
