// Natural ordering of a large mixed folder: Latin, Hangul and numbered names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/listing_sort.h"
#include "core/naming/fold.h"
#include "core/naming/natural_order.h"

namespace {

std::vector<std::string> mixed_names(std::size_t count) {
    static const std::vector<std::string> latin = {"Report", "photo", "IMG_", "Résumé", "notes", "Backup", "draft",
                                                   "Übersicht", "invoice", "Screenshot "};
    static const std::vector<std::string> hangul = {"보고서", "사진", "회의록", "계약서", "가나다", "문서", "한글 파일"};
    static const std::vector<std::string> extensions = {".txt", ".jpg", ".pdf", ".hwp", ".docx", ""};
    std::mt19937 rng(42);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::string>& words = (rng() % 3 == 0) ? hangul : latin;
        std::string name = words[rng() % words.size()];
        if (rng() % 2 == 0) name += std::to_string(rng() % 5000);
        if (rng() % 4 == 0) name += " (" + std::to_string(rng() % 20) + ")";
        name += extensions[rng() % extensions.size()];
        names.push_back(std::move(name));
    }
    return names;
}

// The listing's way: fold every distinct name once, then sort by rank.
void BM_NaturalRanks(benchmark::State& state) {
    vorna::core::set_hangul_first(state.range(1) != 0);
    const std::vector<std::string> names = mixed_names(static_cast<std::size_t>(state.range(0)));
    std::vector<std::optional<std::string_view>> views(names.begin(), names.end());
    for (auto _ : state) benchmark::DoNotOptimize(vorna::core::natural_ranks(views));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    vorna::core::set_hangul_first(false);
}
BENCHMARK(BM_NaturalRanks)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// natural_compare as a plain comparator, folding on every call.
void BM_NaturalCompareSort(benchmark::State& state) {
    vorna::core::set_hangul_first(state.range(1) != 0);
    const std::vector<std::string> names = mixed_names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(),
                  [](const std::string& a, const std::string& b) { return vorna::core::natural_compare(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    vorna::core::set_hangul_first(false);
}
BENCHMARK(BM_NaturalCompareSort)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_FoldText(benchmark::State& state) {
    const std::vector<std::string> names = mixed_names(10000);
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(vorna::core::fold_text(name));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_FoldText)->Unit(benchmark::kMillisecond);

}  // namespace
