// A large folder's listing arriving in a window as a user meets it: the
// window asks for it, the folder on disk is read on the background
// executor's own threads, and the window takes the result and draws. What
// counts is the longest single step of the window's thread (one queued task
// or one frame) from the request to the settled frame, beside the 16 ms a
// frame has at 60 Hz; a step that long is a frame the user sees late.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/explorer_bench_window.h"
#include "bench/made_fixtures.h"
#include "bench/realistic_names.h"
#include "kelv/window/window.h"

namespace {

using namespace vorna;

constexpr double frame_budget_ms = 16.0;

// Two folders of `count` empty files each, made once per run and removed at its end.
struct LandingFolders {
    std::filesystem::path root;
    std::string first;
    std::string second;

    explicit LandingFolders(std::size_t count) : root(bench::fresh_bench_folder("vorna-landing")) {
        first = fill((root / "one").string(), count);
        second = fill((root / "two").string(), count);
    }
    ~LandingFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    LandingFolders(const LandingFolders&) = delete;
    LandingFolders& operator=(const LandingFolders&) = delete;

    static std::string fill(const std::string& folder, std::size_t count) {
        std::filesystem::create_directory(folder);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) std::abort();
        for (const std::string& name : bench::realistic_names(count)) {
            const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) std::abort();
            ::close(fd);
        }
        ::close(dir);
        return folder;
    }
};

const LandingFolders& landing_folders(std::size_t count) {
    static const LandingFolders folders(count);
    return folders;
}

// VORNA_BENCH_STEPS=1 prints every step (its kind and length) to stderr, to
// see which task or frame of an arrival is the long one.
bool print_steps() {
    static const bool wanted = std::getenv("VORNA_BENCH_STEPS") != nullptr;
    return wanted;
}

struct Steps {
    double longest_ms = 0;
    std::size_t late = 0; // steps over the frame budget
    std::size_t count = 0;
};

// Runs the window's thread until nothing is queued, drawn or running in the
// background, timing each task and each frame on its own.
void run_timing_steps(bench::BenchWindow& w, Steps& steps) {
    using clock = std::chrono::steady_clock;
    const auto cpu_ms = [] { timespec t{}; ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; };
    double cpu_before = cpu_ms();
    const auto note = [&](clock::time_point start, const char* kind) {
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        if (print_steps()) std::fprintf(stderr, "  step %zu %s %.2f ms cpu %.2f\n", steps.count, kind, ms, cpu_ms() - cpu_before);
        steps.longest_ms = std::max(steps.longest_ms, ms);
        steps.late += ms > frame_budget_ms ? 1 : 0;
        ++steps.count;
    };
    kelv::TestDispatcher& dispatcher = w.t.dispatcher();
    while (true) {
        clock::time_point start = clock::now();
        cpu_before = cpu_ms();
        if (dispatcher.tick()) {
            note(start, "task");
            continue;
        }
        bool drew = false;
        for (kelv::TestPlatformWindow* platform_window : w.t.platform().windows()) {
            const kelv::Window* window = w.t.app().window(platform_window->id());
            if (window == nullptr || !window->needs_redraw()) continue;
            start = clock::now();
            cpu_before = cpu_ms();
            platform_window->simulate_frame_request();
            note(start, "frame");
            drew = true;
        }
        if (drew) continue;
        if (!dispatcher.has_pending_work()) return;
        std::this_thread::yield(); // the listing is still being read
    }
}

// Dispatches `command` and times every step until the window settles.
Steps timed_arrival(bench::BenchWindow& w, core::ScreenCommand command) {
    Steps steps;
    const auto start = std::chrono::steady_clock::now();
    w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) { v.dispatch(std::move(command), cx); });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    steps.longest_ms = ms;
    steps.late = ms > frame_budget_ms ? 1 : 0;
    steps.count = 1;
    if (print_steps()) std::fprintf(stderr, "request %.2f ms\n", ms);
    run_timing_steps(w, steps);
    return steps;
}

std::size_t shown_rows(bench::BenchWindow& w) {
    std::size_t rows = 0;
    w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx&) {
        rows = v.screen.views.at(v.screen.focused_tab_id()).view.entry_row_count();
    });
    return rows;
}

// Arguments: the item count; how the listing comes: 0 a new place, 1 a
// reload of the place shown with one row selected, 2 a reload with every
// row selected, 3 with every row but one (no rule for "all" applies); and
// the view mode of the place shown (a core::ViewMode).
void BM_ListingArrivingLongestStep(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const bool reload = state.range(1) != 0;
    const bool all_selected = state.range(1) >= 2;
    const bool all_but_one = state.range(1) == 3;
    const LandingFolders& folders = landing_folders(count);
    bench::BenchWindow w(kelv::TestPlatformOptions{.background_threads = 2});
    const auto go = [&](const std::string& place) {
        return timed_arrival(w, {core::ScreenCommand::Navigate{bench::folder(place)}});
    };
    go(folders.first);
    if (const auto mode = static_cast<core::ViewMode>(state.range(2)); mode != core::ViewMode::details) {
        w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            v.dispatch({core::ScreenCommand::SetViewMode{mode}}, cx);
        });
        w.t.run_until_parked();
    }
    if (reload) {
        w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            if (all_selected) {
                core::select_all_in_view(v.screen);
                if (all_but_one) v.dispatch({core::ScreenCommand::SelectRow{count / 2, false, true}}, cx);
            } else {
                v.dispatch({core::ScreenCommand::SelectRow{count / 2, false, false}}, cx);
            }
            cx.notify();
        });
        w.t.run_until_parked();
    }
    double longest = 0;
    std::size_t late = 0;
    std::size_t steps = 0;
    bool second = true;
    for (auto _ : state) {
        const Steps taken = reload ? timed_arrival(w, {core::ScreenCommand::Refresh{}})
                                   : go(second ? folders.second : folders.first);
        second = !second;
        if (shown_rows(w) != count) {
            state.SkipWithError("the listing did not arrive");
            return;
        }
        state.SetIterationTime(taken.longest_ms / 1000.0);
        longest = std::max(longest, taken.longest_ms);
        late += taken.late;
        steps += taken.count;
    }
    state.counters["longest_ms"] = longest;
    state.counters["budget_ms"] = frame_budget_ms;
    state.counters["late_steps"] = benchmark::Counter(static_cast<double>(late), benchmark::Counter::kAvgIterations);
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ListingArrivingLongestStep)
    ->Args({100'000, 0, 0})
    ->Args({100'000, 1, 0})
    ->Args({100'000, 2, 0})
    ->Args({100'000, 3, 0})
    ->Args({100'000, 1, static_cast<int>(core::ViewMode::icons)})
    ->Args({100'000, 1, static_cast<int>(core::ViewMode::gallery)})
    ->Args({100'000, 1, static_cast<int>(core::ViewMode::columns)})
    ->ArgNames({"items", "reload", "mode"})
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
