// The window's search: a name search for "a" over one folder of 100,000
// files, timed to its first hits on the main thread and to its end, beside
// `find -iname '*a*'` on the same folder in the same run; and scrolling
// 100,000 hits page by page, one frame a page, on the test platform. The
// folder is made once in SEARCH_FOLDER_CACHE (default
// ~/.cache/vorna-bench/flat-100k).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/fs/local_file_system.h"
#include "bench/scroll_pages.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"

namespace {

using namespace vorna;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int folder_files = 100'000;

fs::path flat_folder() {
    if (const char* cache = std::getenv("SEARCH_FOLDER_CACHE")) return cache;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/var/tmp") / ".cache/vorna-bench/flat-100k";
}

// Names of mixed words, about half of them with an "a".
fs::path ensure_flat_folder() {
    const fs::path folder = flat_folder();
    const fs::path done = folder / ".complete";
    if (fs::exists(done)) return folder;
    fs::create_directories(folder);
    constexpr const char* words[] = {"report", "notes", "budget", "photo", "invoice", "summary", "draft", "log"};
    for (int i = 0; i < folder_files; ++i) {
        std::ofstream(folder / (std::string(words[i % 8]) + "-" + std::to_string(i) + ".txt"));
    }
    std::ofstream(done) << "";
    return folder;
}

double time_find(const fs::path& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"find", folder.string(), "-iname", "*a*"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_WindowSearchFirstRowAndDoneBesideFind(benchmark::State& state) {
    const fs::path folder = ensure_flat_folder();
    const platform::LinuxCoreOs os;
    auto files = std::make_shared<core::DiskFileSystem>(os);
    double first_sum = 0, done_sum = 0, find_sum = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ui::SearchResults results =
            ui::SearchResults::start({.folder = folder.string(), .text = "a", .started_at = 1e9}, files, {}, nullptr);
        double first = -1;
        // The window takes the hits on its poll; here they are taken as they come.
        while (results.running()) {
            results.merge_and_sort();
            if (first < 0 && !results.hits.empty()) first = std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double done = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(results.hits.size());
        first_sum += first;
        done_sum += done;
        find_sum += time_find(folder);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_row_ms"] = 1000 * first_sum / runs;
    state.counters["done_ms"] = 1000 * done_sum / runs;
    state.counters["find_ms"] = 1000 * find_sum / runs;
    state.counters["done_over_find"] = find_sum > 0 ? done_sum / find_sum : 0;
}

struct ScrollDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

void BM_SearchRowsScrollPage(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string place = "/nonexistent-bench/search";
    kelv::TestApp t;
    auto disk = std::make_shared<ScrollDisk>();
    ui::ExplorerServices services;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = place}, services, cx); });
    const kelv::WindowId window = t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        v.search_view.update(cx, [&](ui::SearchView& s, ui::SearchView::Cx&) {
            s.start_worker = [&](core::SearchJob job) {
                core::SearchHitsMessage batch;
                batch.hits.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    batch.hits.push_back(
                        {.hit = {.entry = core::Entry::make(place + "/deep/a-" + std::to_string(i) + ".txt", true)}});
                }
                job.results(std::move(batch));
                job.results(core::SearchFinishedMessage{});
            };
        });
        set_search_query(v, "a", cx);
    });
    t.advance_clock(std::chrono::milliseconds(300));
    t.run_until_parked();
    const std::optional<kelv::Bounds> rows = t.bounds_of(window, "search:rows");
    if (!rows) {
        state.SkipWithError("no search rows");
        return;
    }
    bench::scroll_by_pages(state, t, window, rows->center(), rows->size.height - 40);
}

} // namespace

BENCHMARK(BM_WindowSearchFirstRowAndDoneBesideFind)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRowsScrollPage)->Arg(100'000)->Unit(benchmark::kMillisecond);
