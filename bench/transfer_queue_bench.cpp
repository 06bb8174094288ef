// The transfer queue seen from a window: one copy request of many items from
// the call to its first row taken up by the worker (top-level items found, rows queued
// with their statuses read, the worker started), and a frame of the Transfer
// Queue sheet over a hub with 100 rows.
#include <fstream>

#include <benchmark/benchmark.h>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"

namespace {

using namespace vorna;

// Files in a private temporary folder, removed at the end.
struct SourceFiles {
    std::filesystem::path temp;
    std::vector<std::string> paths;
    explicit SourceFiles(std::size_t count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-queue-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        temp = pattern;
        std::filesystem::create_directories(temp / "source");
        for (std::size_t i = 0; i < count; ++i) {
            const std::filesystem::path file = temp / "source" / ("item " + std::to_string(i) + ".txt");
            std::ofstream(file) << i;
            paths.push_back(file.string());
        }
    }
    ~SourceFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(temp, ignored);
    }
};

struct QueueWindow {
    platform::LinuxCoreOs os;
    std::shared_ptr<core::DiskFileSystem> fs = std::make_shared<core::DiskFileSystem>(os);
    kelv::TestApp t;
    kelv::Entity<ui::ExplorerView> view;

    explicit QueueWindow(const std::string& folder) {
        ui::ExplorerServices services;
        services.fs = fs;
        view = t.app().new_entity<ui::ExplorerView>(
            [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = folder}, services, cx); });
        t.open_view({1280, 800}, view);
        t.run_until_parked();
    }
    ui::SharedHub& hub() { return *view.read(t.app()).hub; }
};

void BM_TransferRequestUntilItsFirstRowIsTaken(benchmark::State& state) {
    const SourceFiles files(static_cast<std::size_t>(state.range(0)));
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh window and hub each round. The first item's name is taken:
        // its row waits for an answer and the others stay queued.
        QueueWindow w((files.temp / "source").string());
        const std::filesystem::path destination = files.temp / ("destination " + std::to_string(round++));
        std::filesystem::create_directories(destination);
        std::ofstream(destination / "item 0.txt");
        state.ResumeTiming();
        w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            queue_transfer(
                v, {.kind = core::OperationKind::Copy, .items = files.paths, .destination = destination.string()}, cx);
        });
        w.t.run_until_parked();
        state.PauseTiming();
        if (w.hub().transfers->snapshot().rows.front().state != core::RowState::Waiting) std::abort();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TransferRequestUntilItsFirstRowIsTaken)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransferQueueSheetFrame(benchmark::State& state) {
    const SourceFiles files(static_cast<std::size_t>(state.range(0)));
    QueueWindow w((files.temp / "source").string());
    w.view.update(w.t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        v.hub->set_paused(cx.app(), true);
        queue_transfer(
            v, {.kind = core::OperationKind::Copy, .items = files.paths, .destination = (files.temp / "d").string()},
            cx);
        open_sheet(v, ui::Sheet{ui::sheet::Transfers{}}, cx);
    });
    w.t.run_until_parked();
    for (auto _ : state) {
        w.view.update(w.t.app(), [](ui::ExplorerView&, ui::ExplorerView::Cx& cx) { cx.notify(); });
        w.t.run_until_parked(); // the frame
    }
}
BENCHMARK(BM_TransferQueueSheetFrame)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
