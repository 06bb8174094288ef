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

// Prose over a vocabulary shaped like real text: a few thousand Latin and
// Hangul words drawn with Zipf's law (the word of rank r about 1/r as often
// as the most common one), so a rare word is in a handful of documents and a
// common one in nearly all.
class ZipfProse {
public:
    explicit ZipfProse(std::mt19937& rng) {
        static const std::vector<std::string> latin = {"ba", "re", "to", "mi", "ka", "lo", "su", "ne", "di", "po",
                                                       "ra", "te", "vo", "shi", "gu", "fe", "qua", "ny", "zo", "ch"};
        for (int i = 0; i < 4000; ++i) {
            std::string word;
            const int syllables = 2 + static_cast<int>(rng() % 3);
            for (int s = 0; s < syllables; ++s) word += latin[rng() % latin.size()];
            words_.push_back(word);
        }
        for (int i = 0; i < 1000; ++i) {
            std::string word;
            const int syllables = 2 + static_cast<int>(rng() % 2);
            for (int s = 0; s < syllables; ++s) {
                const char32_t c = 0xAC00 + static_cast<char32_t>(rng() % 11172);
                word += static_cast<char>(0xE0 | (c >> 12));
                word += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                word += static_cast<char>(0x80 | (c & 0x3F));
            }
            words_.push_back(word);
        }
        std::shuffle(words_.begin(), words_.end(), rng);
        double total = 0;
        for (std::size_t r = 1; r <= words_.size(); ++r) cumulative_.push_back(total += 1.0 / static_cast<double>(r));
    }
    std::string document(std::mt19937& rng, std::size_t bytes) const {
        std::uniform_real_distribution<double> pick(0, cumulative_.back());
        std::string text;
        while (text.size() < bytes) {
            text += word(static_cast<std::size_t>(std::lower_bound(cumulative_.begin(), cumulative_.end(), pick(rng)) -
                                                  cumulative_.begin()));
            text += rng() % 12 == 0 ? ". " : " ";
        }
        return text;
    }
    const std::string& word(std::size_t rank) const { return words_[rank]; }

private:
    std::vector<std::string> words_;
    std::vector<double> cumulative_;
};

// The full-text query's own statement: the matching files under a folder.
double match_query_ms(ContentIndex& index, const std::vector<std::string>& words, std::int64_t& found) {
    const auto match = build_match_query(words);
    if (!match) std::abort();
    const auto start = std::chrono::steady_clock::now();
    index.with_connection([&](Connection& db) {
        auto walked = for_each_row(db,
                                   "SELECT file.id, file.path, file.size, file.modified FROM gram\n"
                                   "                 JOIN file ON file.id = gram.rowid\n"
                                   "                 WHERE gram MATCH ?1 AND file.path >= ?2 AND file.path < ?3",
                                   {SqlValue(*match), SqlValue(std::string("/bench/")), SqlValue(std::string("/bench0"))},
                                   [&](const Statement&) -> IndexResult<void> {
                                       ++found;
                                       return {};
                                   });
        if (!walked) std::abort();
    });
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// p50 and p90 of the statement over 100,000 documents of 1 KiB: a rare, a
// middling and a common word and two-word queries, in turn; and, apart, the
// worst case where every document holds every bigram of the query (a
// twenty-word vocabulary).
void BM_MatchQueryOver100kDocuments(benchmark::State& state) {
    Scratch scratch;
    auto index = open_content_index(scratch.path + "/explorer");
    auto worst = open_content_index(scratch.path + "/worst");
    if (!index || !worst) std::abort();
    std::mt19937 rng(7);
    const ZipfProse prose(rng);
    std::vector<std::string> texts;
    for (int i = 0; i < 100'000; ++i) texts.push_back(prose.document(rng, 1024));
    fill(**index, texts, 0);
    texts.clear();
    for (int i = 0; i < 100'000; ++i) texts.push_back(document(rng, 1024));
    fill(**worst, texts, 0);

    const std::vector<std::vector<std::string>> queries = {
        {prose.word(3000)}, {prose.word(300)}, {prose.word(5)}, {prose.word(40), prose.word(600)},
        {prose.word(2), prose.word(9)}};
    const std::vector<std::vector<std::string>> worst_queries = {{"quarter"}, {"회의록"}, {"budget", "분석"}};
    std::vector<double> times;
    std::vector<std::vector<double>> times_by_query(queries.size());
    std::vector<double> worst_times;
    std::int64_t found = 0;
    std::int64_t worst_found = 0;
    std::size_t q = 0;
    for (auto _ : state) {
        times.push_back(match_query_ms(**index, queries[q % queries.size()], found));
        times_by_query[q % queries.size()].push_back(times.back());
        worst_times.push_back(match_query_ms(**worst, worst_queries[q % worst_queries.size()], worst_found));
        ++q;
    }
    std::sort(times.begin(), times.end());
    std::sort(worst_times.begin(), worst_times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
    state.counters["rows_per_query"] = static_cast<double>(found) / static_cast<double>(times.size());
    state.counters["worst_p50_ms"] = worst_times[worst_times.size() / 2];
    const char* names[] = {"rare_ms", "middling_ms", "common_ms", "two_words_ms", "two_common_ms"};
    for (std::size_t i = 0; i < queries.size(); ++i) {
        std::sort(times_by_query[i].begin(), times_by_query[i].end());
        state.counters[names[i]] = times_by_query[i][times_by_query[i].size() / 2];
    }
}
BENCHMARK(BM_MatchQueryOver100kDocuments)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
