// Two processes saving one store through its lock, 200 locked
// load-change-write cycles each, while `stress-ng --cpu $(nproc)` keeps every
// core busy (when it is installed; the figure says whether it ran). A process
// that saves in a loop must not keep the other one out: every cycle has to get
// the lock within the store's limit, so "failures" must stay 0, and the tally
// in the store must count every save (no update lost). "longest_wait_ms" is
// the longest a saver waited for the lock: a fair lock keeps it near the time
// of one save, an unfair one lets a saver wait while the other does many.
#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/json/json_record.h"
#include "core/store/json_store.h"
#include "platform/mounts/child_process.h"

namespace bench_store_lock {

namespace json = vorna::core::json;
namespace stdfs = std::filesystem;

struct Tally {
    std::uint64_t saves = 0;
};

inline auto json_form(json::Of<Tally>) {
    return json::record<Tally>("struct Tally", json::field("saves", &Tally::saves, std::uint64_t{0}));
}

namespace {

constexpr int saving_processes = 2;
constexpr int saves_per_process = 200;

// stress-ng with one CPU worker per core, for as long as it lives.
class CpuLoad {
public:
    CpuLoad() {
        // As many as `nproc` counts: the cores this process may run on.
        cpu_set_t usable;
        const int cores = ::sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
        auto started = vorna::platform::ChildProcess::start(
            {.argv = {"stress-ng", "--cpu", std::to_string(cores), "--timeout", "300s"},
             .output = vorna::platform::ChildStart::Stream::null,
             .error = vorna::platform::ChildStart::Stream::null});
        if (!started) return;
        stress_.emplace(std::move(*started));
        // Started when a worker shows up as a child of stress-ng; it may also
        // have ended at once (not installed: the exec failed).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (stress_->wait_until(std::chrono::steady_clock::now())) {
                stress_.reset();
                return;
            }
            if (has_children(stress_->pid())) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    ~CpuLoad() {
        if (!stress_) return;
        // SIGINT lets stress-ng stop its workers; killing it alone would leave them running.
        ::kill(stress_->pid(), SIGINT);
        if (!stress_->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10))) stress_->kill_and_reap();
    }

    bool running() const { return stress_.has_value(); }

private:
    static bool has_children(pid_t pid) {
        const std::string id = std::to_string(pid);
        std::ifstream list("/proc/" + id + "/task/" + id + "/children");
        std::string first;
        return static_cast<bool>(list >> first);
    }

    std::optional<vorna::platform::ChildProcess> stress_;
};

// What one saving process tells the benchmark when it ends.
struct SaverReport {
    int failures = 0;
    std::int64_t longest_wait_ns = 0; // the longest time it waited for the lock
};

[[noreturn]] void save_in_a_loop(const stdfs::path& store, int report_fd) {
    SaverReport report;
    for (int i = 0; i < saves_per_process; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        auto guard = vorna::core::lock_json_file(store);
        report.longest_wait_ns = std::max<std::int64_t>(
            report.longest_wait_ns,
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - asked).count());
        if (!guard) {
            ++report.failures;
            continue;
        }
        auto loaded = vorna::core::load_json_file<Tally>(store);
        Tally tally = loaded && *loaded ? **loaded : Tally{};
        ++tally.saves;
        if (!loaded || !vorna::core::write_json_file_atomic(store, tally)) ++report.failures;
    }
    const bool told = ::write(report_fd, &report, sizeof report) == sizeof report;
    ::_exit(told ? 0 : 1);
}

struct Saver {
    pid_t pid = -1;
    int report_fd = -1;
};

Saver start_saver(const stdfs::path& store) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        save_in_a_loop(store, report[1]);
    }
    ::close(report[1]);
    return {pid, report[0]};
}

// Its report once it has ended; all of its saves count as failed when it gave none.
SaverReport finish(const Saver& saver) {
    SaverReport report{.failures = saves_per_process};
    if (saver.report_fd >= 0) {
        if (::read(saver.report_fd, &report, sizeof report) != sizeof report) report = {.failures = saves_per_process};
        ::close(saver.report_fd);
    }
    if (saver.pid > 0) ::waitpid(saver.pid, nullptr, 0);
    return report;
}

void BM_StoreLockTwoProcessesUnderLoad(benchmark::State& state) {
    char pattern[] = "/var/tmp/vorna-store-lock-bench-XXXXXX";
    const stdfs::path folder = ::mkdtemp(pattern);
    const stdfs::path store = folder / "explorer" / "saved-workspaces.json";
    const CpuLoad load;
    int failures = 0;
    std::int64_t longest_wait_ns = 0;
    std::uint64_t saves = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        stdfs::remove(store);
        const auto start = std::chrono::steady_clock::now();
        Saver savers[saving_processes];
        for (Saver& saver : savers) saver = start_saver(store);
        int failed_now = 0;
        for (const Saver& saver : savers) {
            const SaverReport report = finish(saver);
            failed_now += report.failures;
            longest_wait_ns = std::max(longest_wait_ns, report.longest_wait_ns);
        }
        spent += std::chrono::steady_clock::now() - start;
        failures += failed_now;
        auto tally = vorna::core::load_json_file<Tally>(store);
        const std::uint64_t counted = tally && *tally ? (*tally)->saves : 0;
        if (counted + static_cast<std::uint64_t>(failed_now) != saving_processes * saves_per_process) {
            state.SkipWithError("the store lost a save");
            break;
        }
        saves += saving_processes * saves_per_process;
    }
    stdfs::remove_all(folder);
    state.counters["failures"] = failures;
    state.counters["longest_wait_ms"] = static_cast<double>(longest_wait_ns) / 1e6;
    state.counters["under_load"] = load.running() ? 1 : 0;
    if (saves > 0)
        state.counters["ms_per_save"] =
            std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(saves);
}
BENCHMARK(BM_StoreLockTwoProcessesUnderLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace bench_store_lock
