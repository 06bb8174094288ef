// The name search of the search field over a large tree, beside `fdfind -j1
// -u WORD` on the same tree in the same run: 500,000 files in about 20,000
// folders, 1% of them named with the word. The tree is made once and kept in
// SEARCH_TREE_CACHE (default ~/.cache/vorna-bench/search-tree). Each run
// times both; the counters give both means and the ratio. With
// SEARCH_BENCH_COLD=1 (as root) the page cache is dropped before each of the
// two, so both read the tree from the disk.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/search_tree.h"
#include "core/fs/local_file_system.h"
#include "core/search/search_worker.h"
#include "platform/core_os/linux_core_os.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view word = vorna::bench::search_tree_word;

fs::path tree_folder() {
    if (const char* cache = std::getenv("SEARCH_TREE_CACHE")) return cache;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/var/tmp") / ".cache/vorna-bench/search-tree";
}

// One run of fdfind with its output thrown away; seconds, or a negative value
// when it could not run.
double time_fdfind(const fs::path& tree) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"fdfind", "-j1", "-u", std::string(word), tree.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "fdfind", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Empties the page cache, so that the next walk reads from the disk.
void drop_caches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, "3", 1);
    (void)written;
    ::close(fd);
}

void BM_NameSearchBesideFdfind(benchmark::State& state) {
    const char* cold_env = std::getenv("SEARCH_BENCH_COLD");
    const bool cold = cold_env != nullptr && std::string_view(cold_env) == "1";
    const fs::path tree = vorna::bench::ensure_search_tree(tree_folder());
    const vorna::platform::LinuxCoreOs os;
    const vorna::core::DiskFileSystem files(os);
    const vorna::core::SearchBarQuery query = vorna::core::SearchBarQuery::parse(word, 0, 1e9);
    const vorna::core::FolderSearchOptions options{
        .max_hits = 1'000'000, .max_visited = 1'000'000, .now = 1e9};
    std::atomic<bool> cancel{false};
    std::size_t batches = 0;
    const vorna::core::SearchResultSender send = [&](vorna::core::SearchMessage message) {
        benchmark::DoNotOptimize(message);
        ++batches;
        return true;
    };
    double ours = 0;
    double theirs = 0;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        if (cold) drop_caches();
        const auto start = Clock::now();
        const vorna::core::FolderSearchReport report =
            vorna::core::stream_folder_search(files, {}, query, tree.string(), options, cancel, send);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        hits = report.hits;
        if (cold) drop_caches();
        const double fd_seconds = time_fdfind(tree);
        if (fd_seconds < 0) {
            state.SkipWithError("fdfind did not run (package fd-find)");
            return;
        }
        ours += seconds;
        theirs += fd_seconds;
        state.SetIterationTime(seconds);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["vorna_ms"] = ours / runs * 1000;
    state.counters["fdfind_ms"] = theirs / runs * 1000;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_NameSearchBesideFdfind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
