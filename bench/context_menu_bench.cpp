// Opening the items menu over a large selection, up to the frame that shows
// it: the facts of the selection are gathered, the entries built and the
// whole window drawn with the menu layer on top.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"

namespace {

using namespace vorna;

struct MenuDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// A private folder of `count` empty files, removed at the end.
struct FileFolder {
    std::filesystem::path path;
    explicit FileFolder(std::size_t count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-menu-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::open((path / ("file " + std::to_string(i) + ".txt")).c_str(),
                                  O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    ~FileFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void BM_OpenItemsMenu(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    FileFolder folder(count);
    kelv::TestApp t;
    auto disk = std::make_shared<MenuDisk>();
    ui::ExplorerServices services;
    services.language = core::UiLanguage::English;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = folder.path.string()}, services, cx); });
    t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.update(t.app(), [](ui::ExplorerView& v, ui::ExplorerView::Cx&) { v.screen.active_view_mut().view.select_all(); });
    if (view.read(t.app()).screen.active_tab_snapshot().size() != count) {
        state.SkipWithError("the folder's items are not all selected");
        return;
    }
    for (auto _ : state) {
        view.update(t.app(), [](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
            open_context_menu(v, ui::ContextMenuTarget::Items, {200, 200}, cx);
        });
        t.run_until_parked(); // the frame with the menu
        state.PauseTiming();
        view.update(t.app(), [](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) { close_context_menu(v, cx); });
        t.run_until_parked();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenItemsMenu)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
