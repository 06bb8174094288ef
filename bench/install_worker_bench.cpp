// The install worker swapping a 300 MiB app of 2,000 files, from the
// go-ahead to the "installed" result (the program has ended, the new
// version confirms at once), beside the swap the worker makes on this
// machine run by hand with a `sha256sum` of the app after it: perl's
// renameat2 exchange and one `mv` where the file system can swap in one
// step, else two `mv`. Each run's label names the swap.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/mounts/child_process.h"
#include "platform/update/install_script.h"
#include "platform/update/install_worker.h"
#include "platform/update/update_folders.h"

namespace bench_install_worker {

using namespace vorna;
namespace fs = std::filesystem;

constexpr std::size_t file_count = 2000;
constexpr std::size_t file_bytes = (std::size_t{300} << 20) / file_count;

// A main executable that confirms its start at once.
constexpr std::string_view confirming_app = "#!/bin/sh\nprintf '%s' \"$VORNA_UPDATE_TOKEN\" >\"$VORNA_UPDATE_MARKER\"\n";

struct Fixture {
    fs::path folder;
    std::vector<std::string> relative;

    Fixture() {
        char name[] = "/tmp/vorna-install-bench-XXXXXX";
        folder = ::mkdtemp(name);
        std::mt19937_64 random(11);
        std::string block(file_bytes, '\0');
        const fs::path app = folder / "source";
        for (std::size_t i = 0; i < file_count; ++i) {
            for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
                const std::uint64_t word = random();
                std::memcpy(block.data() + at, &word, 8);
            }
            relative.push_back("share/" + std::to_string(i % 20) + "/data-" + std::to_string(i) + ".bin");
            fs::create_directories((app / relative.back()).parent_path());
            std::ofstream(app / relative.back(), std::ios::binary) << block;
        }
        fs::create_directories(app / "bin");
        std::ofstream(app / "bin/vorna") << confirming_app;
        ::chmod((app / "bin/vorna").c_str(), 0755);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~Fixture() {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    static void copy_tree(const fs::path& from, const fs::path& to) {
        fs::copy(from, to, fs::copy_options::recursive);
    }
};

Fixture& fixture() {
    static Fixture once;
    return once;
}

auto deadline() { return std::chrono::steady_clock::now() + std::chrono::minutes(10); }

// Runs a tool; false when it cannot start or does not exit 0.
bool ran(std::vector<std::string> argv) {
    auto run = platform::run_captured({.argv = std::move(argv)}, deadline());
    return run && run->status == 0;
}

// The worker's swap of `from` and `to` in one step (renameat2 through perl);
// false where it cannot, as the worker then falls back to two moves.
bool exchange(const fs::path& from, const fs::path& to) {
    return ran({"perl", "-e", std::string(platform::install_exchange_program), std::to_string(SYS_renameat2),
                from.string(), to.string()});
}

// Whether the worker swaps in one step here: two folders below the
// fixture's swapped by that same command.
bool one_step_swap(const fs::path& folder) {
    fs::create_directories(folder / "probe/a/one");
    fs::create_directories(folder / "probe/b/two");
    const bool swapped = exchange(folder / "probe/a", folder / "probe/b") && fs::exists(folder / "probe/a/two");
    fs::remove_all(folder / "probe");
    return swapped;
}

const char* swap_label(const fs::path& folder) { return one_step_swap(folder) ? "one-step swap" : "two moves"; }

pid_t ended_process() {
    auto child = platform::ChildProcess::start({.argv = {"true"}});
    if (!child) return 0;
    const pid_t pid = child->pid();
    (void)child->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return pid;
}

void BM_InstallWorkerSwap(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path apps = f.folder / "apps";
    state.SetLabel(swap_label(f.folder));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(apps);
        fs::create_directories(apps);
        Fixture::copy_tree(f.folder / "source", apps / "vorna");
        const fs::path stage = *platform::create_unique_dir(apps, ".vorna-update-");
        Fixture::copy_tree(f.folder / "source", stage / "vorna-2.0.0-linux-x64");
        const fs::path cache = *platform::create_unique_dir(f.folder, "vorna-update-");
        fs::create_directories(f.folder / "data");
        fs::remove(f.folder / "data/update-result.json");
        platform::InstallPlan plan{.pid = ended_process(),
                                   .install = apps / "vorna",
                                   .stage = stage,
                                   .candidate = stage / "vorna-2.0.0-linux-x64",
                                   .profile = f.folder / "data",
                                   .version = "2.0.0",
                                   .channel = "production",
                                   .executable = "bin/vorna",
                                   .cache = cache};
        state.ResumeTiming();
        if (auto launched = plan.launch(); !launched) state.SkipWithError(launched.error().c_str());
        while (!fs::exists(f.folder / "data/update-result.json"))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.PauseTiming();
        while (fs::exists(cache)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstallWorkerSwap)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_InstallWorkerSwapByHandSha256sum(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path apps = f.folder / "plain";
    const bool one_step = one_step_swap(f.folder);
    state.SetLabel(one_step ? "one-step swap" : "two moves");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(apps);
        fs::create_directories(apps / "stage");
        Fixture::copy_tree(f.folder / "source", apps / "vorna");
        Fixture::copy_tree(f.folder / "source", apps / "stage/new");
        std::vector<std::string> sum = {"sha256sum"};
        for (const std::string& file : f.relative) sum.push_back((apps / "vorna" / file).string());
        state.ResumeTiming();
        bool swapped = false;
        if (one_step) {
            // The worker's order: the new app in place, then the old one moved aside.
            swapped = exchange(apps / "stage/new", apps / "vorna") &&
                      ran({"mv", (apps / "stage/new").string(), (apps / "stage/previous").string()});
        } else {
            swapped = ran({"mv", (apps / "vorna").string(), (apps / "stage/previous").string()}) &&
                      ran({"mv", (apps / "stage/new").string(), (apps / "vorna").string()});
        }
        if (!swapped || !ran(sum)) state.SkipWithError("a tool failed");
    }
}
BENCHMARK(BM_InstallWorkerSwapByHandSha256sum)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace bench_install_worker
