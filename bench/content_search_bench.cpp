// A content search over 100,000 indexed documents, for a word in nearly
// every document and for a word in a handful, beside the recollq tool
// querying a recoll index of the same files in the same run. The corpus and
// both indexes are built once under the temporary folder and kept for the
// next run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/sample_documents.h"
#include "content/index/content_index.h"
#include "content/search/content_searcher.h"
#include "core/fs/item_kind.h"
#include "core/query/search_query.h"

extern char** environ;

namespace {

using namespace vorna;
namespace fs = std::filesystem;

constexpr int document_count = 100'000;
constexpr int documents_per_folder = 100;
constexpr int rare_every = 10'000;  // ten documents hold the rare word
constexpr int runs = 21;
constexpr std::uint64_t hit_limit = 100;

const fs::path bench_home = fs::temp_directory_path() / "vorna-content-search-bench";

// Prose of common words; the rare word added to a few documents.
std::string document(std::mt19937& rng, std::size_t bytes, bool rare) {
    return bench::prose(rng, bytes) + (rare ? "zanzibar " : "");
}

int run_tool(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Corpus {
    std::string files;
    std::string recoll_config;
    content::SharedContentIndex index;
};

// Writes the files, stores them in our index with their real stamps, and has
// recollindex index them; each step is skipped when its marker exists.
Corpus build_corpus() {
    Corpus corpus{.files = (bench_home / "corpus").string(), .recoll_config = (bench_home / "recoll").string()};
    if (!fs::exists(bench_home / "files.done")) {
        fs::remove_all(bench_home);
        std::mt19937 rng(55);
        for (int i = 0; i < document_count; ++i) {
            const fs::path folder = fs::path(corpus.files) / ("d" + std::to_string(i / documents_per_folder));
            if (i % documents_per_folder == 0) fs::create_directories(folder);
            std::ofstream(folder / ("doc" + std::to_string(i) + ".txt")) << document(rng, 1024, i % rare_every == 7);
        }
        std::ofstream(bench_home / "files.done") << "";
    }
    auto opened = content::open_content_index((bench_home / "explorer").string());
    if (!opened) std::abort();
    corpus.index = *opened;
    if (!fs::exists(bench_home / "index.done")) {
        const std::atomic<bool> stopped{false};
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(corpus.files)) {
            if (entry.is_regular_file()) paths.push_back(entry.path());
        }
        for (std::size_t start = 0; start < paths.size(); start += 200) {
            auto stored = corpus.index->with_write_txn(stopped, [&](content::IndexTxn& txn) -> content::IndexResult<bool> {
                for (std::size_t i = start; i < std::min(paths.size(), start + 200); ++i) {
                    struct stat status {};
                    if (::lstat(paths[i].c_str(), &status) != 0) std::abort();
                    std::ifstream in(paths[i]);
                    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    const double modified =
                        core::epoch_seconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec).value_or(0.0);
                    if (auto r = txn.insert_file(paths[i].string(), status.st_size, text, modified); !r) {
                        return std::unexpected(r.error());
                    }
                }
                return true;
            });
            if (!stored) std::abort();
        }
        std::ofstream(bench_home / "index.done") << "";
    }
    if (!fs::exists(bench_home / "recoll.done")) {
        fs::create_directories(corpus.recoll_config);
        std::ofstream(fs::path(corpus.recoll_config) / "recoll.conf")
            << "topdirs = " << corpus.files << "\nloglevel = 1\nidxflushmb = 64\n";
        if (run_tool({"recollindex", "-c", corpus.recoll_config, "-z"}) != 0) std::abort();
        std::ofstream(bench_home / "recoll.done") << "";
    }
    return corpus;
}

double percentile(std::vector<double> times, double p) {
    std::sort(times.begin(), times.end());
    return times[static_cast<std::size_t>(p * static_cast<double>(times.size() - 1))];
}

// Our search and recollq (all terms, with abstracts, first 100 results),
// alternating, `runs` times each.
void measure(benchmark::State& state, const std::string& word) {
    const Corpus corpus = build_corpus();
    const content::ContentSearcher searcher(content::ContentSearcherParts{.index = corpus.index});
    const core::SearchQuery query = core::SearchQuery::parse(word, 0, 1.9e9);
    const core::TagLookup tags = [](std::string_view) { return std::vector<std::string>{}; };
    const std::atomic<bool> cancel{false};
    std::vector<double> ours;
    std::vector<double> recollq;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            const core::SearchBatch batch = searcher.search(corpus.files, query, tags, hit_limit, cancel);
            ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            hits = batch.hits.size();
            start = std::chrono::steady_clock::now();
            if (run_tool({"recollq", "-c", corpus.recoll_config, "-a", "-A", "-n", "100", word}) != 0) std::abort();
            recollq.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["p50_ms"] = percentile(ours, 0.5);
    state.counters["p95_ms"] = percentile(ours, 0.95);
    state.counters["recollq_p50_ms"] = percentile(recollq, 0.5);
    state.counters["recollq_p95_ms"] = percentile(recollq, 0.95);
}

void BM_ContentSearchCommonWord(benchmark::State& state) { measure(state, "budget"); }
void BM_ContentSearchRareWord(benchmark::State& state) { measure(state, "zanzibar"); }
BENCHMARK(BM_ContentSearchCommonWord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentSearchRareWord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
