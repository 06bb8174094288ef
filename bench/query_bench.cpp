// The search field's query: parsing many mixed queries (Korean and English
// phrases, filter words, quoted phrases), and testing the 100,000 entries of
// the sample folder against a three-term query.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/sample_folder.h"
#include "core/query/search_bar_query.h"
#include "core/query/search_query.h"

namespace {

using vorna::core::Entry;
using vorna::core::SearchBarQuery;
using vorna::core::SearchQuery;
using vorna::core::TagLookup;

constexpr double now = 1.7e9;
constexpr std::int32_t seoul = 9 * 3600;

std::vector<std::string> mixed_queries(std::size_t count) {
    static const std::vector<std::string> pieces = {
        "report",
        "사진",
        "지난주",
        "last week",
        "from last week",
        "10mb 이상",
        "1.5gb보다 큰",
        "bigger than 2 GB",
        "kind:pdf",
        "tag:work",
        "size:>1000",
        "modified:7",
        "\"tax 2023\"",
        "동영상",
        "videos",
        "회의록",
        "Résumé",
        "budget",
        "pdf파일",
        "여행",
        "modified-range:1:2",
    };
    std::mt19937 rng(11);
    std::vector<std::string> queries;
    queries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string query;
        for (std::size_t n = rng() % 4 + 1; n > 0; --n) {
            if (!query.empty()) query += ' ';
            query += pieces[rng() % pieces.size()];
        }
        queries.push_back(std::move(query));
    }
    return queries;
}

template <typename Query> void BM_ParseQueries(benchmark::State& state) {
    static const std::vector<std::string> queries = mixed_queries(100000);
    for (auto _ : state) {
        for (const std::string& text : queries)
            benchmark::DoNotOptimize(Query::parse(text, seoul, now));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(BM_ParseQueries<SearchBarQuery>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseQueries<SearchQuery>)->Unit(benchmark::kMillisecond);

// Arg 0: a plain word, a kind word and a size phrase; arg 1: the same in
// Korean with "last week" for the size.
void BM_MatchSampleFolder(benchmark::State& state) {
    static const std::vector<Entry> entries = vorna::bench::sample_folder_entries("/data", 100000);
    const SearchBarQuery query = SearchBarQuery::parse(
        state.range(0) == 0 ? "report documents bigger than 100kb" : "사진 지난주 여행", seoul, now);
    const TagLookup no_tags = [](std::string_view) { return std::vector<std::string>{}; };
    std::size_t matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const Entry& entry : entries)
            matched += query.matches_item(entry, no_tags, now) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}
BENCHMARK(BM_MatchSampleFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
