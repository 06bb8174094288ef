// The file-name index over a home-sized tree: how long a full walk takes
// (the index is rebuilt every five minutes in the background) and how long
// a query over the finished snapshot takes (the user waits for that one).
// The walk keeps at most 400,000 records, so over this tree it stops there.
// The tree, 500,000 empty files in 25,050 folders with realistic names, is
// made once under /tmp and kept for later runs and for the peer tools
// (updatedb with plocate, fdfind) timed beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/realistic_names.h"
#include "platform/desktop/name_index.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t tree_files = 500'000;
constexpr std::size_t top_folders = 50;
constexpr std::size_t inner_folders = 500; // per top folder
constexpr std::size_t files_per_folder = tree_files / (top_folders * inner_folders);

// Made once; a marker file says the tree is whole.
const std::string& name_index_tree() {
    static const std::string root = [] {
        const fs::path path = "/tmp/vorna-bench-name-index-tree";
        if (fs::exists(path / ".complete")) return path.string();
        fs::remove_all(path);
        const auto names = vorna::bench::realistic_names(files_per_folder * 8);
        std::size_t next = 0;
        for (std::size_t top = 0; top < top_folders; ++top) {
            const fs::path top_path = path / ("Project " + std::to_string(top));
            for (std::size_t inner = 0; inner < inner_folders; ++inner) {
                const fs::path folder = top_path / ("part-" + std::to_string(inner));
                fs::create_directories(folder);
                for (std::size_t i = 0; i < files_per_folder; ++i) {
                    std::ofstream(folder / (std::to_string(i) + " " + names[next++ % names.size()]));
                }
            }
        }
        std::ofstream(path / ".complete");
        return path.string();
    }();
    return root;
}

void BM_NameIndexWalk(benchmark::State& state) {
    const std::vector<std::string> roots = {name_index_tree()};
    std::size_t records = 0;
    for (auto _ : state) {
        records = vorna::platform::NameIndex::collect(roots).size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_NameIndexWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

// A query with few hits scans the whole snapshot; one with many stops at its cap.
void BM_NameIndexQuery(benchmark::State& state, const char* query) {
    ::setenv("HOME", name_index_tree().c_str(), 1);
    auto index = vorna::platform::NameIndex::create();
    index->query("warm", 10); // the first query waits for the walk
    while (index->walking() || !index->snapshot()) benchmark::DoNotOptimize(index->snapshot());
    std::size_t found = 0;
    for (auto _ : state) {
        found = index->query(query, 100).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(BM_NameIndexQuery, rare_word, "zzqx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameIndexQuery, two_words, "report 2023")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NameIndexQuery, common_word, "a")->Unit(benchmark::kMillisecond);

} // namespace
