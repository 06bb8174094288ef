// The sheets' work on the UI thread: the batch rename preview of a large
// selection for one keystroke (every item's new name checked on disk), and a
// pane without focus over a large folder, its rows read by index each frame.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "bench/sample_folder.h"
#include "core/fs/local_file_system.h"
#include "core/screen/screen.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/listing/inactive_rows.h"
#include "ui/listing/pane_rows.h"
#include "ui/sheets/rename_preview.h"

namespace {

using namespace vorna;

struct BenchDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// Items in a private temporary folder, removed at the end.
struct ItemFolder {
    std::filesystem::path path;
    std::vector<std::string> items;
    explicit ItemFolder(std::size_t count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-sheets-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back((path / ("photo " + std::to_string(i) + ".jpg")).string());
            const int fd = ::open(items.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
    }
    ~ItemFolder() { std::filesystem::remove_all(path); }
};

// One keystroke in the find field: the preview is worked out afresh.
void BM_BatchRenamePreviewPerKeystroke(benchmark::State& state) {
    const ItemFolder folder(static_cast<std::size_t>(state.range(0)));
    BenchDisk disk;
    ui::RenamePreviewCache cache;
    const char* typed[] = {"p", "ph", "pho", "phot", "photo"};
    std::size_t keystroke = 0;
    for (auto _ : state) {
        const ui::RenameInputs inputs{folder.items, typed[keystroke++ % 5], "img", "", false};
        benchmark::DoNotOptimize(cache.rows_for(disk.fs, inputs).size());
    }
}
BENCHMARK(BM_BatchRenamePreviewPerKeystroke)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A frame of a pane without focus: its rows built from the listing model.
void BM_InactivePaneRows(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string place = "/big";
    auto [screen, initial] =
        core::Screen::make(core::ExplorerWorkspace::make(core::Location{core::Location::Folder{place}}), core::ViewState{},
                           std::nullopt);
    const std::vector<core::Entry> entries = bench::sample_folder_entries(place, count);
    for (const core::ScreenEffect& effect : initial) {
        if (const auto* request = std::get_if<core::ScreenEffect::LoadListing>(&effect.value)) {
            screen.update({core::ScreenCommand::ListingLoaded{entries, {}, request->tab_id, request->token}});
        }
    }
    const uikit::Palette palette = uikit::Palette::for_mode(false);
    for (auto _ : state) {
        const ui::PaneRows rows(screen, 0);
        ui::InactiveRowSource source{.rows = rows, .language = core::UiLanguage::English, .palette = palette};
        std::size_t built = 0;
        while (std::optional<kelv::AnyElement> row = ui::inactive_pane_row(source)) built += row ? 1 : 0;
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_InactivePaneRows)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace
