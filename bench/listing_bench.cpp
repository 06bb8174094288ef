// The listing model rebuilding its rows for a large folder: one filter pass,
// one sort, and the keys of every row, as after each change of a tab.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "core/listing/listing_view.h"

namespace {

using vorna::core::ColumnKind;
using vorna::core::Entry;
using vorna::core::View;

std::vector<Entry> folder_of(std::size_t count) {
    static const char* const stems[] = {"report", "Photo", "notes", "사진", "Backup", "draft", "invoice", "영수증"};
    static const char* const extensions[] = {".pdf", ".jpg", ".txt", ".png", ".zip", ".docx", ".md", ".mp4"};
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool is_folder = i % 17 == 0;
        const std::string name = fmt::format("{} {}{}", stems[i % 8], (i * 7919) % count, is_folder ? "" : extensions[(i / 8) % 8]);
        Entry entry = Entry::make("/home/user/big/" + name, !is_folder);
        if (!is_folder) entry.size = (i * 104729) % 50'000'000;
        entry.modified = 1.7e9 - static_cast<double>((i * 3571) % 30'000'000);
        entry.hidden = i % 23 == 0;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void run(benchmark::State& state, const std::string& filter, ColumnKind sort_key) {
    View view;
    view.replace_entries(folder_of(static_cast<std::size_t>(state.range(0))));
    view.filter = filter;
    view.sort_key = sort_key;
    for (auto _ : state) {
        view.rebuild_rows();
        benchmark::DoNotOptimize(view.rows.data());
    }
    state.counters["rows"] = static_cast<double>(view.entry_row_count());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListingRebuildByName(benchmark::State& state) { run(state, "", ColumnKind::name); }
void BM_ListingRebuildFilteredByName(benchmark::State& state) { run(state, "photo", ColumnKind::name); }
void BM_ListingRebuildBySize(benchmark::State& state) { run(state, "", ColumnKind::size); }

} // namespace

BENCHMARK(BM_ListingRebuildByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildFilteredByName)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingRebuildBySize)->Arg(100'000)->Unit(benchmark::kMillisecond);
