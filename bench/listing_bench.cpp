// The listing model rebuilding its rows for a large folder: one filter pass,
// one sort, and the keys of every row, as after each change of a tab.
#include <benchmark/benchmark.h>

#include "bench/sample_folder.h"
#include "core/listing/listing_view.h"

namespace {

using vorna::core::ColumnKind;
using vorna::core::Entry;
using vorna::core::View;

void run(benchmark::State& state, const std::string& filter, ColumnKind sort_key) {
    View view;
    view.replace_entries(
        vorna::bench::sample_folder_entries("/home/user/big", static_cast<std::size_t>(state.range(0)), true));
    view.filter = filter;
    view.sort_key = sort_key;
    for (auto _ : state) {
        view.rebuild_rows();
        benchmark::DoNotOptimize(view.rows.data());
    }
    state.counters["rows"] = static_cast<double>(view.entry_row_count());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListingRebuildByName(benchmark::State& state) {
    run(state, "", ColumnKind::name);
}
void BM_ListingRebuildFilteredByName(benchmark::State& state) {
    run(state, "photo", ColumnKind::name);
}
void BM_ListingRebuildBySize(benchmark::State& state) {
    run(state, "", ColumnKind::size);
}

} // namespace

BENCHMARK(BM_ListingRebuildByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildFilteredByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildBySize)->Arg(100'000)->Unit(benchmark::kMillisecond);
