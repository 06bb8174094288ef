// A double press on a details column's divider: the column fitted to the
// widest of its title and the first 3,000 rows, measured with the window's
// text system. Every pass measures afresh: the text system's layout cache is
// emptied between passes, as a second press on a later frame would find it.
#include <benchmark/benchmark.h>

#include "bench/explorer_bench_window.h"
#include "bench/sample_folder.h"
#include "kelv/text/text_system.h"
#include "ui/listing/column_fit.h"
#include "ui/listing/pane_rows.h"

namespace {

using namespace vorna;

void BM_ColumnFitOfADetailsView(benchmark::State& state) {
    const auto column = static_cast<core::ListColumn>(state.range(0));
    bench::BenchWindow w;
    w.show("/nonexistent-bench/fit", bench::sample_folder_entries("/nonexistent-bench/fit", ui::column_fit_max_rows));
    kelv::TextSystem& text = w.t.app().text_system();
    const ui::ExplorerView& view = w.view.read(w.t.app());
    const ui::PaneRows rows(view.screen, view.screen.workspace.active_pane);
    if (rows.count() != ui::column_fit_max_rows) state.SkipWithError("the listing did not arrive");
    for (auto _ : state) {
        state.PauseTiming();
        text.end_frame();
        text.end_frame();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ui::fitted_column_width(text, core::UiLanguage::English, rows, column, ui::DateContext{2026, 0}));
    }
}
BENCHMARK(BM_ColumnFitOfADetailsView)
    ->Arg(static_cast<int>(core::ListColumn::name))
    ->Arg(static_cast<int>(core::ListColumn::modified))
    ->Unit(benchmark::kMillisecond);

} // namespace
