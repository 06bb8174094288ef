// One window frame with a favourite expanded in the sidebar over that many
// subfolders; the listing shows an empty folder, so the difference between
// the arguments is the sidebar's. Only the rows in view are built.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sidebar/sidebar_view.h"

namespace {

using namespace vorna;

struct SidebarDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// A private folder of its own, removed afterwards.
struct BenchFolder {
    std::filesystem::path path;
    BenchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "vorna-sidebar-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr) path = name;
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// Argument: subfolders of the expanded favourite.
void BM_SidebarFrame(benchmark::State& state) {
    const auto subfolders = static_cast<std::size_t>(state.range(0));
    BenchFolder root;
    if (root.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path favorite = root.path / "favourite";
    const std::filesystem::path empty = root.path / "empty";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(favorite);
    for (std::size_t i = 0; i < subfolders; ++i) std::filesystem::create_directory(favorite / ("folder " + std::to_string(i)));
    std::filesystem::create_directories(root.path / "data" / "explorer");

    kelv::TestApp t;
    auto disk = std::make_shared<SidebarDisk>();
    ui::ExplorerServices services;
    services.data_folder = root.path / "data";
    services.language = core::UiLanguage::English;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = empty.string()}, services, cx); });
    t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        v.favorite_paths = {favorite.string()};
        v.sidebar.update(cx, [&](ui::SidebarView& sidebar, ui::SidebarView::Cx& sidebar_cx) {
            sidebar.toggle_branch("fav:" + favorite.string(), favorite.string(), sidebar_cx);
        });
    });
    t.run_until_parked();
    const ui::SidebarView& sidebar = view.read(t.app()).sidebar.read(t.app());
    const auto listing = sidebar.children.find(favorite.string());
    if (listing == sidebar.children.end() || listing->second.items.size() != subfolders) {
        state.SkipWithError("the favourite's subfolders were not listed");
        return;
    }
    for (auto _ : state) {
        view.update(t.app(), [](ui::ExplorerView&, ui::ExplorerView::Cx& cx) { cx.notify(); });
        t.run_until_parked(); // render, layout and paint of the whole window
    }
}
BENCHMARK(BM_SidebarFrame)->Arg(0)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace
