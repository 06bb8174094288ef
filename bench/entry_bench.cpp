// Sorting a listing of 100,000 entries (distinct realistic names) by each column.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/realistic_names.h"
#include "core/entry/listing_sort.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"

namespace {

using vorna::core::ColumnKind;
using vorna::core::Entry;

struct Listing {
    std::vector<Entry> entries;
    vorna::core::TagsByPathKey tags;
};

Listing make_listing(std::size_t count) {
    const std::vector<std::string> names = vorna::bench::realistic_names(count);
    static const std::vector<std::string> tag_names = {"Work", "home", "중요", "todo", "Archive"};
    std::mt19937 rng(7);
    Listing listing;
    listing.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool is_file = rng() % 8 != 0;
        Entry entry = Entry::make("/data/" + names[i], is_file);
        // As a listing labels it: "{ext} 파일" only for a name that has an extension.
        entry.kind_label = vorna::core::kind_text_id(entry.name(), is_file);
        if (is_file) entry.size = rng() % 10'000'000;
        if (rng() % 10 != 0) entry.modified = 1.6e9 + (rng() % 100'000'000) / 1000.0;
        if (rng() % 2) entry.created = 1.5e9 + rng() % 100'000'000;
        if (rng() % 3) entry.last_used = 1.7e9 + rng() % 100'000;
        if (rng() % 4 == 0) entry.set_added(1.65e9 + rng() % 100'000);
        if (rng() % 5 == 0) entry.set_version(std::to_string(rng() % 10) + "." + std::to_string(rng() % 30));
        if (rng() % 5 == 0) entry.set_description("설명 " + std::to_string(rng() % 1000));
        if (rng() % 6 == 0) {
            std::vector<std::string>& tags = listing.tags[vorna::core::path_key(entry.path)];
            for (std::size_t t = rng() % 3 + 1; t > 0; --t) tags.push_back(tag_names[rng() % tag_names.size()]);
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

void BM_SortEntries(benchmark::State& state) {
    static const Listing listing = make_listing(100000);
    const auto column = static_cast<ColumnKind>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entry> entries = listing.entries;
        state.ResumeTiming();
        vorna::core::sort_entries(entries, column, state.range(1) != 0, listing.tags);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listing.entries.size()));
}
BENCHMARK(BM_SortEntries)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {1}})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
