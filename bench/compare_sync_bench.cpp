// A frame of the Compare and Sync Folders sheet showing its longest list:
// the direction changes, every row's badge changes with it, and the window
// draws again.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_sync_tasks.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace {

using namespace vorna;

struct SyncBenchDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// A left folder of empty files beside an empty right one, in a private
// temporary folder removed at the end.
struct SyncBenchFolders {
    std::filesystem::path root;
    explicit SyncBenchFolders(std::size_t files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-sync-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::filesystem::create_directory(root / "L");
        std::filesystem::create_directory(root / "R");
        for (std::size_t i = 0; i < files; ++i) {
            const std::string name = (root / "L" / ("item " + std::to_string(i) + ".txt")).string();
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
    }
    ~SyncBenchFolders() { std::filesystem::remove_all(root); }
};

void BM_CompareSyncSheetFrame(benchmark::State& state) {
    const SyncBenchFolders folders(static_cast<std::size_t>(state.range(0)));
    kelv::TestApp t;
    auto disk = std::make_shared<SyncBenchDisk>();
    ui::ExplorerServices services;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>([&](ui::ExplorerView::Cx& cx) {
        return ui::ExplorerView::make({.folder = (folders.root / "L").string()}, services, cx);
    });
    t.open_view({1280, 900}, view);
    t.run_until_parked();
    view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        open_sheet(v, ui::sheet::CompareSync{}, cx);
        v.sheets->sheet_inputs[0]->set_text((folders.root / "R").string());
        ui::start_folder_compare(v, cx);
    });
    t.run_until_parked();

    bool right_to_left = false;
    for (auto _ : state) {
        right_to_left = !right_to_left;
        view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            ui::set_sync_direction(
                v, right_to_left ? core::SyncDirection::RightToLeft : core::SyncDirection::LeftToRight, cx);
        });
        t.run_until_parked();
    }
}
BENCHMARK(BM_CompareSyncSheetFrame)->Arg(static_cast<int64_t>(ui::sync_rows_shown))->Unit(benchmark::kMillisecond);

} // namespace
