// The content service running live: how long a saved file takes to reach
// the index (p50 and p90 over 200 saves, the schedule's 0.7 s settling time
// included), and the process's CPU use while the service sits idle over
// 50,000 watched folders. VORNA_SERVICE_BENCH_FOLDERS sets the folder count.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/index/content_index.h"
#include "content/service/content_service.h"
#include "platform/core_os/linux_core_os.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace vorna::content;

fs::path fresh_folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

std::optional<std::string> read_plain(std::string_view, vorna::base::UniqueFd fd, IndexKind) {
    std::string bytes;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd.get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    return finish_extracted_text(std::move(bytes));
}

struct LiveService {
    fs::path base;
    std::string root;
    SharedContentIndex index;
    std::optional<ContentService> service;

    explicit LiveService(const char* name) : base(fresh_folder(name)), root((base / "root").string()) {
        fs::create_directories(root);
    }
    ~LiveService() {
        if (service) service->shutdown(std::nullopt);
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    bool start() {
        static const vorna::platform::LinuxCoreOs os;
        auto opened = open_content_index((base / "data").string());
        if (!opened) return false;
        index = *opened;
        auto context = IndexerContext::make(index, std::make_shared<vorna::core::DiskFileSystem>(os), {});
        context.text_reader = read_plain;
        ServiceOptions options;
        options.state_folder = (base / "data").string();
        service.emplace(ContentService::start(ContentIndexer{context, {root}}, std::move(options), {root}));
        // Ready once the first walk over the root has finished.
        const auto guard = Clock::now() + 600s;
        while (Clock::now() < guard) {
            for (const ServiceEvent& event : service->take_events())
                if (auto* run = std::get_if<service_event::RunFinished>(&event); run && run->root_run) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_SaveToCommit(benchmark::State& state) {
    LiveService live("vorna-service-save");
    if (!live.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    for (auto _ : state) {
        std::vector<double> seconds;
        for (int i = 0; i < 200; ++i) {
            const std::string path = live.root + "/note" + std::to_string(i) + ".txt";
            std::ofstream(path) << "saved text number " << i;
            const auto saved = Clock::now();
            // A save that never arrives fails the figure instead of hanging the run.
            bool committed = false;
            while (!committed && Clock::now() - saved < 60s) {
                auto stamp = live.index->file_stamp(path);
                committed = stamp && *stamp;
                if (committed) break;
                (void)live.service->take_events();
                std::this_thread::sleep_for(1ms);
            }
            if (!committed) {
                state.SkipWithError("a save was not committed within a minute");
                return;
            }
            seconds.push_back(std::chrono::duration<double>(Clock::now() - saved).count());
        }
        state.counters["p50_s"] = percentile(seconds, 0.5);
        state.counters["p90_s"] = percentile(seconds, 0.9);
    }
}
BENCHMARK(BM_SaveToCommit)->Iterations(1)->Unit(benchmark::kSecond);

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleWithManyWatchedFolders(benchmark::State& state) {
    const char* count_text = std::getenv("VORNA_SERVICE_BENCH_FOLDERS");
    const std::size_t folders = count_text ? std::stoul(count_text) : 50'000;
    LiveService live("vorna-service-idle");
    for (std::size_t i = 0; i < folders; ++i) {
        std::string group = "g", leaf = "f";
        group += std::to_string(i / 250);
        leaf += std::to_string(i);
        fs::create_directories(fs::path(live.root) / group / leaf);
    }
    const auto start = Clock::now();
    if (!live.start()) {
        state.SkipWithError("the service did not start");
        return;
    }
    state.counters["start_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto _ : state) {
        const double cpu_before = cpu_seconds();
        const auto wall_before = Clock::now();
        // The program drains events on its poll tick; a 100 ms tick is what this costs too.
        while (Clock::now() - wall_before < 20s) {
            (void)live.service->take_events();
            std::this_thread::sleep_for(100ms);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
        state.counters["idle_cpu_percent"] = 100.0 * (cpu_seconds() - cpu_before) / wall;
    }
}
BENCHMARK(BM_IdleWithManyWatchedFolders)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
