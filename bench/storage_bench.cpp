// The storage view's data for a tree of 200,000 files beside `du -s` of each
// direct entry and `gdu -n` of the tree in the same run: 20 top folders of
// 100 folders of 100 files (every 10th with a few kilobytes), plus a few
// files at the top. The tree is made once and kept in STORAGE_TREE_CACHE
// (default ~/.cache/vorna-bench/storage-tree). The counters give the means,
// the ratios to each peer and how often the scan's threads were switched out
// (each a wait for the kernel or for another thread: on an idle virtual
// machine every wake-up of a halted core is slow). The same measurement runs
// through the storage view's own task, and a frame of the view with 200 items
// is timed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/fs/local_file_system.h"
#include "core/storage/storage_by_kind.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "platform/probes/disk_usage.h"
#include "ui/storage/storage_view.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t top_folders = 20;
constexpr std::size_t folders_per_top = 100;
constexpr std::size_t files_per_folder = 100;

fs::path tree_root() {
    if (const char* cache = std::getenv("STORAGE_TREE_CACHE")) return cache;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/var/tmp") / ".cache/vorna-bench/storage-tree";
}

void write_file(const fs::path& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string content(bytes, 'x');
    const ssize_t written = ::write(fd, content.data(), content.size());
    (void)written;
    ::close(fd);
}

// Makes the tree unless a finished one is there.
fs::path ensure_tree() {
    const fs::path root = tree_root();
    const fs::path done = root / ".complete";
    if (fs::exists(done)) return root / "tree";
    fs::remove_all(root);
    static constexpr const char* extensions[] = {".jpg", ".mp4", ".txt", ".zip", ".mp3", ".pdf", ".o", ""};
    std::size_t number = 0;
    for (std::size_t top = 0; top < top_folders; ++top) {
        for (std::size_t sub = 0; sub < folders_per_top; ++sub) {
            const fs::path folder = root / "tree" / fmt::format("Project {:02}", top) / fmt::format("part-{:03}", sub);
            fs::create_directories(folder);
            for (std::size_t i = 0; i < files_per_folder; ++i, ++number) {
                const std::size_t bytes = number % 10 == 0 ? 1 + (number * 7919) % 8000 : 0;
                write_file(folder / fmt::format("file {}{}", number, extensions[number % 8]), bytes);
            }
        }
    }
    for (std::size_t i = 0; i < 5; ++i) write_file(root / "tree" / fmt::format("top {}.iso", i), 100'000 * (i + 1));
    const int fd = ::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return root / "tree";
}

// One run of a program with its output thrown away; seconds, or a negative
// value when it could not run.
double time_program(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Context switches of every thread of this process so far.
std::uint64_t own_context_switches() {
    struct rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw);
}

void BM_StorageEntriesBesideDuAndGdu(benchmark::State& state) {
    const fs::path tree = ensure_tree();
    const vorna::platform::LinuxCoreOs os;
    const vorna::core::DiskFileSystem files(os);
    const vorna::platform::LinuxDiskUsageProbe probe;
    std::atomic<bool> cancel{false};
    // du is given every direct entry at once, as the view lists them.
    std::vector<std::string> du_args = {"du", "-s"};
    for (const auto& entry : fs::directory_iterator(tree)) du_args.push_back(entry.path().string());
    const std::vector<std::string> gdu_args = {"gdu", "-n", "-p", "-c", tree.string()};

    double ours = 0;
    double du = 0;
    double gdu = 0;
    std::uint64_t counted = 0;
    std::uint64_t switches = 0;
    for (auto _ : state) {
        const std::uint64_t switches_before = own_context_switches();
        const auto start = Clock::now();
        auto entries = vorna::core::storage_entries(files, &probe, tree.string(), 200, 2'000'000, 30, cancel);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        switches += own_context_switches() - switches_before;
        if (!entries) {
            state.SkipWithError("the tree could not be listed");
            return;
        }
        counted = 0;
        for (const auto& entry : *entries) counted += entry.files;
        const double du_seconds = time_program(du_args);
        const double gdu_seconds = time_program(gdu_args);
        if (du_seconds < 0) {
            state.SkipWithError("du did not run");
            return;
        }
        ours += seconds;
        du += du_seconds;
        gdu = gdu_seconds < 0 || gdu < 0 ? -1 : gdu + gdu_seconds; // gdu is optional
        state.SetIterationTime(seconds);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(counted);
    state.counters["switches"] = static_cast<double>(switches) / runs;
    state.counters["vorna_ms"] = ours / runs * 1000;
    state.counters["du_ms"] = du / runs * 1000;
    state.counters["ratio_du"] = ours / du;
    if (gdu > 0) {
        state.counters["gdu_ms"] = gdu / runs * 1000;
        state.counters["ratio_gdu"] = ours / gdu;
    }
}
BENCHMARK(BM_StorageEntriesBesideDuAndGdu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

struct BenchDisk {
    vorna::platform::LinuxCoreOs os;
    vorna::core::DiskFileSystem files{os};
};

std::shared_ptr<const vorna::core::LocalFileSystem> bench_disk() {
    auto disk = std::make_shared<BenchDisk>();
    return std::shared_ptr<const vorna::core::LocalFileSystem>(disk, &disk->files);
}

// A storage view of its own in a window of the test platform, measuring `folder`.
struct MeasuredView {
    kelv::TestApp t;
    kelv::Entity<vorna::ui::StorageView> view = t.app().new_entity<vorna::ui::StorageView>(
        [](vorna::ui::StorageView::Cx&) { return vorna::ui::StorageView::make(bench_disk()); });

    // Seconds from the start of the scan to its result in the view.
    double measure(const fs::path& folder) {
        const auto start = Clock::now();
        view.update(t.app(), [&](vorna::ui::StorageView& v, vorna::ui::StorageView::Cx& cx) {
            v.start_scan(folder.string(), cx);
        });
        t.run_until_parked();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    bool measured() { return view.read(t.app()).entries.has_value(); }
};

void BM_StorageViewScanBesideDu(benchmark::State& state) {
    const fs::path tree = ensure_tree();
    std::vector<std::string> du_args = {"du", "-s"};
    for (const auto& entry : fs::directory_iterator(tree)) du_args.push_back(entry.path().string());
    MeasuredView measured;
    double ours = 0;
    double du = 0;
    for (auto _ : state) {
        const double seconds = measured.measure(tree);
        if (!measured.measured()) {
            state.SkipWithError("the view did not measure the tree");
            return;
        }
        const double du_seconds = time_program(du_args);
        if (du_seconds < 0) {
            state.SkipWithError("du did not run");
            return;
        }
        ours += seconds;
        du += du_seconds;
        state.SetIterationTime(seconds);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["vorna_ms"] = ours / runs * 1000;
    state.counters["du_ms"] = du / runs * 1000;
    state.counters["ratio_du"] = ours / du;
}
BENCHMARK(BM_StorageViewScanBesideDu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One frame of the view showing that many items: volumes, kind bar, block
// map and list.
void BM_StorageViewFrame(benchmark::State& state) {
    const auto items = static_cast<std::size_t>(state.range(0));
    const fs::path folder = tree_root() / fmt::format("frame-{}", items);
    if (!fs::exists(folder / fmt::format("f{}", items - 1))) {
        fs::create_directories(folder);
        for (std::size_t i = 0; i < items; ++i) write_file(folder / fmt::format("f{}", i), 1000 * (i + 1));
    }
    MeasuredView measured;
    measured.t.open_view({1280, 800}, measured.view);
    measured.measure(folder);
    if (!measured.measured() || measured.view.read(measured.t.app()).entries->size() != items) {
        state.SkipWithError("the items were not measured");
        return;
    }
    for (auto _ : state) {
        measured.view.update(measured.t.app(), [](vorna::ui::StorageView&, vorna::ui::StorageView::Cx& cx) { cx.notify(); });
        measured.t.run_until_parked(); // render, layout and paint
    }
}
BENCHMARK(BM_StorageViewFrame)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
