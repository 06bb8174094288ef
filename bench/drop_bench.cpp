// A drop of many items onto a folder: from the drop to the transfers being
// queued (names checked on disk and within the drop, moves and copies
// planned). The transfer queue is held, so the copies never run: only the
// planning and queueing are measured, and each round is quick.
#include <fstream>

#include <benchmark/benchmark.h>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include <cstdlib>
#include "ui/explorer/drop.h"
#include "ui/explorer/explorer_view.h"

namespace {

using namespace vorna;

struct Disk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

void BM_DropItemsOntoFolderUntilQueued(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // 1: from another program (copies); 0: rows of the program (moves within
    // one device, so every item's device is read too).
    const bool from_other_app = state.range(1) != 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-drop-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path temp = pattern;
    std::filesystem::create_directories(temp / "source");
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count; ++i) {
        const std::filesystem::path file = temp / "source" / ("item " + std::to_string(i) + ".txt");
        std::ofstream(file) << i;
        paths.push_back(file.string());
    }
    kelv::TestApp t;
    auto disk = std::make_shared<Disk>();
    ui::ExplorerServices services;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = (temp / "source").string()}, services, cx); });
    t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.read(t.app()).hub->transfers->set_paused(true);
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path destination = temp / ("destination " + std::to_string(round++));
        std::filesystem::create_directories(destination);
        // One name in ten is taken already, so numbering is part of the work.
        for (std::size_t i = 0; i < count; i += 10) std::ofstream(destination / ("item " + std::to_string(i) + ".txt"));
        state.ResumeTiming();
        // The queue is held, so the sources stay for the next round.
        view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            drop_paths(v, paths, destination.string(), from_other_app, false, cx);
        });
        state.PauseTiming();
        t.run_until_parked();
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
}

BENCHMARK(BM_DropItemsOntoFolderUntilQueued)
    ->ArgNames({"items", "other_app"})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
