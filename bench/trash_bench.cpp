// Listing a home trash of 20,000 items with their info records, beside the
// desktop's `gio list -a standard::name trash://` over the same trash in the
// same run (its daemon started once on a private session bus and kept warm),
// so the two figures can be compared directly.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/mounts/child_process.h"
#include "platform/trash/trash_browser.h"

namespace {

namespace stdfs = std::filesystem;
constexpr int trashed_items = 20'000;

// A data home whose trash holds the items; XDG_DATA_HOME points at it for the
// rest of the run.
const std::string& data_home() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vorna-trash-bench-XXXXXX";
        const std::string home = ::mkdtemp(pattern);
        const stdfs::path trash = stdfs::path(home) / "Trash";
        stdfs::create_directories(trash / "files");
        stdfs::create_directories(trash / "info");
        for (int i = 0; i < trashed_items; ++i) {
            const std::string name = "document " + std::to_string(i) + ".txt";
            std::ofstream(trash / "files" / name) << "x";
            std::ofstream(trash / "info" / (name + ".trashinfo"))
                << "[Trash Info]\nPath=/home/user/Documents/document%20" << i
                << ".txt\nDeletionDate=2024-01-15T12:00:00\n";
        }
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        return home;
    }();
    static const bool removed_at_exit = (std::atexit([] { stdfs::remove_all(data_home()); }), true);
    (void)removed_at_exit;
    return path;
}

void BM_TrashListing(benchmark::State& state) {
    data_home();
    const vorna::platform::TrashBrowser browser([] { return std::vector<std::string>{}; });
    for (auto _ : state) {
        auto listed = browser.list();
        if (!listed || listed->size() != trashed_items) {
            state.SkipWithError("the trash did not list every item");
            return;
        }
        benchmark::DoNotOptimize(listed->data());
    }
    state.SetItemsProcessed(state.iterations() * trashed_items);
}
BENCHMARK(BM_TrashListing)->Unit(benchmark::kMillisecond);

// A session bus of our own for gio's trash daemon, alive for the run.
struct PrivateBus {
    std::optional<vorna::platform::ChildProcess> daemon;
    std::string address;
};

PrivateBus& private_bus() {
    static PrivateBus bus = [] {
        PrivateBus started;
        auto daemon = vorna::platform::ChildProcess::start(
            {.argv = {"dbus-daemon", "--session", "--nofork", "--print-address=1"}});
        if (!daemon) return started;
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (!vorna::platform::read_some(daemon->output(), line, 4096)) break;
        }
        if (const auto end = line.find('\n'); end != std::string::npos) started.address = line.substr(0, end);
        started.daemon.emplace(std::move(*daemon));
        return started;
    }();
    return bus;
}

void BM_GioTrashListing(benchmark::State& state) {
    const std::string& home = data_home();
    const PrivateBus& bus = private_bus();
    if (bus.address.empty()) {
        state.SkipWithError("no session bus for gio");
        return;
    }
    const vorna::platform::ChildStart gio{
        .argv = {"gio", "list", "-a", "standard::name", "trash://"},
        .environment = {"XDG_DATA_HOME=" + home, "DBUS_SESSION_BUS_ADDRESS=" + bus.address},
    };
    for (auto _ : state) {
        auto run = vorna::platform::run_captured(gio, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        if (!run || !run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0) {
            state.SkipWithError("gio list failed");
            return;
        }
        benchmark::DoNotOptimize(run->output.data());
    }
    state.SetItemsProcessed(state.iterations() * trashed_items);
}
BENCHMARK(BM_GioTrashListing)->Unit(benchmark::kMillisecond);

} // namespace
