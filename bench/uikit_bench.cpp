// Whole frames of the UI kit's widgets: a 40-item dropdown menu, and a 1280x800 grid of 200
// file and folder glyphs of every kind, each rendered, laid out and painted in full.
#include <benchmark/benchmark.h>

#include "kelv/testing/test_app.h"
#include "uikit/dropdown.h"
#include "uikit/file_icon.h"
#include "uikit/icons.h"
#include "uikit/theme.h"

namespace {

using namespace vorna::uikit;

void full_frames(benchmark::State& state, kelv::Size size, std::function<kelv::AnyElement()> scene) {
    kelv::TestApp t;
    install_icon_assets(t.app());
    install_theme_from_palette(Palette::for_mode(false), t.app());
    auto w = t.open_window(size, [&](kelv::Window&, kelv::App&) { return scene(); });
    auto& window = t.window(w);
    for (auto _ : state) {
        window.invalidate_pixels();  // a whole frame, as when the menu or folder first shows
        window.draw();
        benchmark::DoNotOptimize(window.frame_pixels().data());
    }
}

void BM_Dropdown40Items(benchmark::State& state) {
    const auto palette = Palette::for_mode(false);
    std::vector<DropdownItem> items;
    const char* icons[] = {"folder", "file-text", "image", "copy", "trash-2", "tag", "star", "link"};
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 0) items.push_back(DropdownItem::Header{"Section " + std::to_string(i / 10)});
        else if (i % 10 == 9) items.push_back(DropdownItem::Separator{});
        else
            items.push_back(DropdownItem::Item{.id = std::to_string(i),
                                          .label = "Menu entry " + std::to_string(i),
                                          .detail = i % 3 ? std::nullopt : std::optional<std::string>("Ctrl+" + std::to_string(i % 10)),
                                          .icon = icons[i % 8],
                                          .checked = i % 4 == 0,
                                          .enabled = i % 7 != 0,
                                          .checkable = i % 5 == 0});
    }
    auto on_select = menu_select_handler({});
    full_frames(state, {400, 1300}, [&] {
        return kelv::AnyElement(kelv::div().size_full().p(10).flex_col().items_start().child(
            dropdown_menu_element(items, 12, on_select, 260, palette)));
    });
}
BENCHMARK(BM_Dropdown40Items)->Unit(benchmark::kMillisecond);

void BM_GlyphGrid200(benchmark::State& state) {
    const auto palette = Palette::for_mode(false);
    full_frames(state, {1280, 800}, [&] {
        // 20 columns of 64 px tiles, 10 rows of 80 px: 200 glyphs at 48 px.
        auto grid = kelv::div().size_full().flex_row().flex_wrap();
        for (int i = 0; i < 200; ++i)
            grid = std::move(grid).child(kelv::div().w(64).h(80).flex().items_center().justify_center().child(
                kind_glyph(FileKind(i % 17), palette, std::nullopt, 48)));
        return kelv::AnyElement(std::move(grid));
    });
}
BENCHMARK(BM_GlyphGrid200)->Unit(benchmark::kMillisecond);

}  // namespace
