// The content index: storing documents with their bigram rows, beside the
// sqlite3 tool filling a plain FTS5 trigram table with the same texts, and
// the latency of a full-text query over a large index.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "content/index/bigrams.h"
#include "content/index/content_index.h"

extern char** environ;

namespace {

using namespace vorna::content;
namespace fs = std::filesystem;

// Mixed Latin and Hangul prose of about `bytes` bytes.
std::string document(std::mt19937& rng, std::size_t bytes) {
    static const std::vector<std::string> words = {
        "report", "quarterly", "budget", "meeting", "notes", "project", "invoice", "contract", "schedule",
        "analysis", "보고서", "회의록", "계약서", "예산", "일정", "분석", "색인", "파일", "문서", "검토"};
    std::string text;
    while (text.size() < bytes) {
        text += words[rng() % words.size()];
        if (rng() % 7 == 0) text += std::to_string(rng() % 10000);
        text += rng() % 12 == 0 ? ". " : " ";
    }
    return text;
}

struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vorna-index-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// Stores documents through the index's write transaction, 100 to a transaction.
void fill(ContentIndex& index, const std::vector<std::string>& texts, int first) {
    const std::atomic<bool> stopped{false};
    for (std::size_t start = 0; start < texts.size(); start += 100) {
        auto stored = index.with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
            for (std::size_t i = start; i < std::min(texts.size(), start + 100); ++i) {
                const std::string path = "/bench/doc" + std::to_string(first + static_cast<int>(i)) + ".txt";
                if (auto r = txn.insert_file(path, 4096, texts[i], 1); !r) return std::unexpected(r.error());
            }
            return true;
        });
        if (!stored) std::abort();
    }
}

std::string sql_text(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// Seconds the sqlite3 tool takes to run a script.
double run_sqlite3(const std::string& database, const std::string& script) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    const char* argv[] = {"sqlite3", database.c_str(), nullptr};
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    if (::posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StoreDocumentsBesideTrigramTable(benchmark::State& state) {
    std::mt19937 rng(52);
    std::vector<std::string> texts;
    for (int i = 0; i < 20'000; ++i) texts.push_back(document(rng, 4096));
    for (auto _ : state) {
        Scratch scratch;
        auto index = open_content_index(scratch.path + "/explorer");
        if (!index) std::abort();
        const auto start = std::chrono::steady_clock::now();
        fill(**index, texts, 0);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const std::string script = scratch.path + "/fill.sql";
        {
            std::ofstream out(script);
            out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n"
                   "CREATE VIRTUAL TABLE t USING fts5(body, tokenize='trigram');\nBEGIN;\n";
            for (std::size_t i = 0; i < texts.size(); ++i) {
                out << "INSERT INTO t(rowid, body) VALUES (" << i + 1 << ", " << sql_text(texts[i]) << ");\n";
                if (i % 100 == 99) out << "COMMIT;\nBEGIN;\n";
            }
            out << "COMMIT;\n";
        }
        const double trigram = run_sqlite3(scratch.path + "/trigram.sqlite3", script);
        state.SetIterationTime(ours);
        state.counters["index_s"] = ours;
        state.counters["trigram_tool_s"] = trigram;
        state.counters["ratio"] = ours / trigram;
    }
}
BENCHMARK(BM_StoreDocumentsBesideTrigramTable)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MatchQueryOver100kDocuments(benchmark::State& state) {
    Scratch scratch;
    auto index = open_content_index(scratch.path + "/explorer");
    if (!index) std::abort();
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 100'000; ++i) texts.push_back(document(rng, 1024));
    fill(**index, texts, 0);
    const std::vector<std::vector<std::string>> queries = {
        {"quarter"}, {"회의록"}, {"budget", "분석"}, {"contr", "sched"}, {"일정", "report", "9"}};
    std::vector<double> times;
    std::size_t q = 0;
    for (auto _ : state) {
        const auto match = build_match_query(queries[q++ % queries.size()]);
        const auto start = std::chrono::steady_clock::now();
        std::int64_t found = 0;
        (*index)->with_connection([&](Connection& db) {
            auto walked = for_each_row(db, "SELECT rowid FROM gram WHERE gram MATCH ?1 ORDER BY rank LIMIT 200",
                                       {SqlValue(*match)}, [&](const Statement&) -> IndexResult<void> {
                                           ++found;
                                           return {};
                                       });
            if (!walked) std::abort();
        });
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(found);
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
}
BENCHMARK(BM_MatchQueryOver100kDocuments)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
