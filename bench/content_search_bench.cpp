// A content search over 100,000 indexed documents, for a word in nearly
// every document and for a word in a handful, beside the recollq tool
// querying a recoll index of the same files in the same run. The corpus and
// both indexes are built once under the temporary folder and kept for the
// next run.
//
// Then the content queries of bench/side_by_side as the window meets them:
// asked of an index the process already holds open, through the search
// field's own path (the search start, the worker's body, the hits merged as
// the window takes them), beside a fresh recollq process per query.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/sample_documents.h"
#include "content/index/content_index.h"
#include "content/search/content_searcher.h"
#include "core/explorer_util/wall_clock.h"
#include "core/fs/item_kind.h"
#include "core/fs/local_file_system.h"
#include "core/query/search_query.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/search/search_results.h"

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

// ---- The queries of the side-by-side content part, in the running program.

// The queries of bench/side_by_side's content part, in its order.
const std::vector<std::string> side_by_side_queries = {
    "budget", "report", "quarterly budget", "budget meeting notes", "회의록", "예산 보고서", "프로젝트 contract",
    "bakoba", "lomuri", "duvepe", "zanzibar", "zanzibar budget", "sarini", "kovedu",
    // Long words: absent ones whose first ten characters start words of
    // thousands of texts, present ones, two words, Korean.
    "redistribution", "merchantability", "redistributed", "merchantable budget",
    "정보통신망이용촉진및정보보호등에관한법률", "정보통신망이용촉진및개인정보보호"};

fs::path documents_cache() {
    if (const char* cache = std::getenv("DOCUMENTS_CACHE")) return cache;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/var/tmp") / ".cache/vorna-bench/documents";
}

struct IndexedDocuments {
    std::string tree;
    std::string recoll_config;
    content::SharedContentIndex index;
};

// The 10,000 documents and both indexes of bench/side_by_side, made by the
// job runner and kept in the same cache with the same markers, so that
// either one makes them for the other.
IndexedDocuments indexed_documents() {
    const fs::path cache = documents_cache();
    IndexedDocuments documents{.tree = (cache / "tree").string(), .recoll_config = (cache / "recoll").string()};
    if (run_tool({VORNA_JOBS_PATH, "sample-documents", cache.string(), "10000"}) != 0) std::abort();
    if (!fs::exists(cache / "index.complete")) {
        fs::remove_all(cache / "index");
        if (run_tool({VORNA_JOBS_PATH, "index-documents", documents.tree, (cache / "index").string()}) != 0) {
            std::abort();
        }
        std::ofstream(cache / "index.complete") << "";
    }
    if (!fs::exists(cache / "recoll.complete")) {
        fs::remove_all(documents.recoll_config);
        fs::create_directories(documents.recoll_config);
        std::ofstream(fs::path(documents.recoll_config) / "recoll.conf")
            << "topdirs = " << documents.tree << "\nloglevel = 1\n";
        if (run_tool({"recollindex", "-c", documents.recoll_config}) != 0) std::abort();
        std::ofstream(cache / "recoll.complete") << "";
    }
    auto opened = content::open_content_index((cache / "index").string());
    if (!opened) std::abort();
    documents.index = *opened;
    return documents;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct QueryTimes {
    std::string text;
    std::size_t hits = 0;
    double ours_ms = 0;
    double recollq_ms = 0;
};

// The index the process holds open and a searcher on it as the window makes
// one: the disk for folders with nothing indexed, semantic search not
// installed, nothing excluded.
struct OpenIndex {
    IndexedDocuments documents = indexed_documents();
    platform::LinuxCoreOs os;
    std::shared_ptr<const core::DiskFileSystem> files = std::make_shared<core::DiskFileSystem>(os);
    std::shared_ptr<const content::ContentSearcher> searcher = std::make_shared<const content::ContentSearcher>(
        content::ContentSearcherParts{.index = documents.index, .fs = files});
};

// Each query `ask`ed (it gives the hit count) once to warm up and then
// `runs` times, each run followed by one of recollq as a fresh process (all
// terms, with abstracts, at most `limit` results); prints a row a query with
// the medians, then the p50 and p95 over the queries.
void measure_queries(benchmark::State& state, std::string_view title, const OpenIndex& open, std::uint64_t limit,
                     int runs, const std::function<std::size_t(const std::string&)>& ask) {
    const std::string peer_limit = std::to_string(limit);
    const auto peer = [&](const std::string& text) {
        const auto start = std::chrono::steady_clock::now();
        if (run_tool({"recollq", "-c", open.documents.recoll_config, "-a", "-A", "-n", peer_limit, text}) != 0) {
            std::abort();
        }
        return milliseconds_since(start);
    };
    std::vector<QueryTimes> rows;
    for (auto _ : state) {
        rows.clear();
        for (const std::string& text : side_by_side_queries) {
            QueryTimes row{.text = text, .hits = ask(text)};
            (void)peer(text);
            std::vector<double> ours;
            std::vector<double> theirs;
            for (int run = 0; run < runs; ++run) {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(ask(text));
                ours.push_back(milliseconds_since(start));
                theirs.push_back(peer(text));
            }
            row.ours_ms = percentile(ours, 0.5);
            row.recollq_ms = percentile(theirs, 0.5);
            rows.push_back(row);
        }
    }
    double load[1] = {0};
    std::printf("\n%.*s: at most %s hits, medians of %d runs, load %.1f at the end\n", static_cast<int>(title.size()),
                title.data(), peer_limit.c_str(), runs, ::getloadavg(load, 1) == 1 ? load[0] : -1.0);
    std::printf(
        "| query | hits | in the running program | recollq -n %s, a fresh process | ratio |\n|---|---|---|---|---|\n",
        peer_limit.c_str());
    std::vector<double> ours;
    std::vector<double> theirs;
    for (const QueryTimes& row : rows) {
        std::printf("| %s | %zu | %.2f ms | %.1f ms | %.2f |\n", row.text.c_str(), row.hits, row.ours_ms,
                    row.recollq_ms, row.ours_ms / row.recollq_ms);
        ours.push_back(row.ours_ms);
        theirs.push_back(row.recollq_ms);
    }
    for (const double at : {0.5, 0.95}) {
        const double a = percentile(ours, at);
        const double b = percentile(theirs, at);
        std::printf("| over the %zu queries, p%.0f | | %.2f ms | %.1f ms | %.2f |\n", rows.size(), at * 100, a, b,
                    a / b);
        state.counters[at == 0.5 ? "p50_ms" : "p95_ms"] = a;
        state.counters[at == 0.5 ? "recollq_p50_ms" : "recollq_p95_ms"] = b;
    }
    std::printf("\n");
    std::fflush(stdout);
    state.counters["p50_ratio"] = state.counters["p50_ms"] / state.counters["recollq_p50_ms"];
}

// Each query as the window runs it once typing pauses: the start the search
// field makes for a content search of the indexed folder, answered by the
// open index's searcher (no tag store), the worker's body run here in place
// of on a thread of its own, and every hit merged as the window's poll takes
// them: the window's hit limit, with the snippets its results show.
void BM_ContentQueryInTheRunningProgramBesideRecollq(benchmark::State& state) {
    const OpenIndex open;
    const std::string tree = open.documents.tree;
    measure_queries(
        state, "Content queries in the running program", open, core::search_hit_limit, 7, [&](const std::string& text) {
            ui::SearchResults results = ui::SearchResults::start({.folder = tree,
                                                                  .text = text,
                                                                  .indexed_folders = {tree},
                                                                  .started_at = core::now_unix_secs(),
                                                                  .content = true,
                                                                  .index_searcher = open.searcher,
                                                                  .index_folders = {tree}},
                                                                 open.files, {}, nullptr, core::ui_search_worker);
            results.merge_and_sort();
            if (results.status != ui::SearchRunStatus::Done) std::abort();
            return results.hits.size();
        });
}
BENCHMARK(BM_ContentQueryInTheRunningProgramBesideRecollq)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first 100 hits, as the job runner's content-query asks for them in
// bench/side_by_side, from the same open searcher: that job without its
// process start.
void BM_ContentQueryFirstHundredInProcessBesideRecollq(benchmark::State& state) {
    const OpenIndex open;
    const std::atomic<bool> cancel{false};
    const core::TagLookup tags = [](std::string_view) { return std::vector<std::string>{}; };
    measure_queries(state, "Content queries, the first 100 hits in process", open, 100, 15,
                    [&](const std::string& text) {
                        const core::SearchQuery query = core::SearchQuery::parse(text, 0, core::now_unix_secs());
                        return open.searcher->search(open.documents.tree, query, tags, 100, cancel).hits.size();
                    });
}
BENCHMARK(BM_ContentQueryFirstHundredInProcessBesideRecollq)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
