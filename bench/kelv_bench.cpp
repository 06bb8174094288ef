// One frame (render, layout and paint) of a 1280x800 window showing a 40-row list of
// text cells with icons, the shape of a file listing.
#include <benchmark/benchmark.h>

#include "kelv/element/media.h"
#include "kelv/element/uniform_list.h"
#include "kelv/testing/test_app.h"

namespace {

constexpr const char* kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M1 3h5l2 2h7v9H1z"/></svg>)";

kelv::AnyElement listing_row(size_t i) {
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

void BM_ListFrame1280x800(benchmark::State& state) {
    kelv::TestApp t;
    t.app().set_asset_loader([](std::string_view) { return std::optional<std::string>(kIcon); });
    auto w = t.open_window({1280, 800}, [](kelv::Window&, kelv::App&) {
        using namespace kelv;
        return div().size_full().flex_col().text_size(13).text_color(rgb(0x202124)).child(
            div().h(32).flex_row().items_center().px(8).bg(rgb(0xeceff3)).border_b(1).border_color(rgb(0xd0d4da))
                .child(text("Name").flex_1()).child(text("Size").w(90)).child(text("Modified").w(140)).child(text("Kind").w(120)))
            .child(uniform_list("listing", 40, [](size_t first, size_t end, Window&, App&) {
                       std::vector<AnyElement> rows;
                       for (size_t i = first; i < end; ++i) rows.push_back(listing_row(i));
                       return rows;
                   })
                       .item_height(20)
                       .flex_1());
    });
    auto& window = t.window(w);
    for (auto _ : state) {
        window.draw();
        benchmark::DoNotOptimize(window.frame_pixels().data());
    }
}
BENCHMARK(BM_ListFrame1280x800)->Unit(benchmark::kMillisecond);

}  // namespace
