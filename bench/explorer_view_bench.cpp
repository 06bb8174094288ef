// The explorer window's own cost on top of its reducer: a listing of a large
// folder arriving and the frame after it, and a Down key to the frame after
// it. Beside each, the reducer doing the same work alone
// (BM_ScreenApplyNewPlace in screen_bench.cpp, and BM_ScreenKeyDown here).
// The listings here come without rows made ahead, so the reducer builds the
// rows; the window's own listing task makes them on the background executor
// (listing_landing_bench.cpp times that road).
// Then the Info panel's count of a large selection, and a frame of the
// window with every item of a large folder selected, with the panel shown
// and hidden.
#include <optional>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "bench/explorer_bench_window.h"
#include "bench/sample_folder.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"
#include "ui/info_panel/info_panel_view.h"

namespace {

using namespace vorna;

using bench::BenchWindow;
using bench::folder;

void BM_ExplorerViewListingToFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<core::Entry> entries[2] = {bench::sample_folder_entries("/nonexistent-bench/big0", count),
                                                 bench::sample_folder_entries("/nonexistent-bench/big1", count)};
    BenchWindow w;
    std::size_t next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<core::ScreenCommand> loaded;
        w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx&) {
            loaded = BenchWindow::next_listing(v, fmt::format("/nonexistent-bench/big{}", next), entries[next]);
        });
        state.ResumeTiming();
        w.view.update(w.t.app(),
                      [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) { on_listing(v, std::move(*loaded), cx); });
        w.t.run_until_parked(); // the frame
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExplorerViewDownKeyToFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    BenchWindow w;
    w.show("/nonexistent-bench/big", bench::sample_folder_entries("/nonexistent-bench/big", count));
    w.t.key(w.window, "home");
    for (auto _ : state) w.t.key(w.window, "down");
}

// Arguments: the item count, and 1 when the Info panel is shown.
void BM_ExplorerViewFrameWithAllSelected(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    BenchWindow w;
    w.show("/nonexistent-bench/big", bench::sample_folder_entries("/nonexistent-bench/big", count));
    w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        v.info_panel_visible = state.range(1) != 0;
        core::select_all_in_view(v.screen);
        cx.notify();
    });
    w.t.run_until_parked();
    for (auto _ : state) {
        w.view.update(w.t.app(), [](ui::ExplorerView&, ui::ExplorerView::Cx& cx) { cx.notify(); });
        w.t.run_until_parked(); // the frame
    }
}

// The Info panel's pass over the rows, which the window makes on every
// frame. Arguments: the item count, and 1 when every item is selected (else
// every second one).
void BM_InfoSelectionOf(benchmark::State& state) {
    core::View view;
    view.replace_entries(bench::sample_folder_entries("/big", static_cast<std::size_t>(state.range(0))));
    view.select_all();
    if (state.range(1) == 0) {
        for (std::size_t row = 0; row < view.entry_row_count(); row += 2) view.select(row, false, true);
    }
    for (auto _ : state) benchmark::DoNotOptimize(ui::info_selection_of(view));
}

void BM_ScreenKeyDown(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto [screen, initial] = core::Screen::make(core::ExplorerWorkspace::make(folder("/big")), core::ViewState{}, std::nullopt);
    const auto& request = std::get<core::ScreenEffect::LoadListing>(initial.front().value);
    screen.update({core::ScreenCommand::ListingLoaded{bench::sample_folder_entries("/big", count), {}, request.tab_id,
                                                      request.token}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.update({core::ScreenCommand::KeyPressed{.key = core::NamedKey::down}}));
        screen.sync_views();
    }
}

} // namespace

BENCHMARK(BM_ExplorerViewListingToFrame)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerViewDownKeyToFrame)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenKeyDown)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InfoSelectionOf)
    ->Args({100'000, 1})
    ->Args({200'000, 0})
    ->ArgNames({"items", "all"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplorerViewFrameWithAllSelected)
    ->Args({100'000, 1})
    ->Args({100'000, 0})
    ->ArgNames({"items", "panel"})
    ->Unit(benchmark::kMillisecond);
