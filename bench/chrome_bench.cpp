// One frame of the window chrome at its busiest: 30 tabs in the strip and a
// folder 40 crumbs deep in the address bar, the listing empty so that the
// frame is the chrome's.
#include <benchmark/benchmark.h>

#include <string>

#include "core/fs/local_file_system.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"

namespace {

using namespace vorna;

struct ChromeDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

// Arguments: tabs, crumbs.
void BM_ChromeFrame(benchmark::State& state) {
    const auto tabs = static_cast<std::size_t>(state.range(0));
    const auto crumbs = static_cast<std::size_t>(state.range(1));
    kelv::TestApp t;
    auto disk = std::make_shared<ChromeDisk>();
    ui::ExplorerServices services;
    services.language = core::UiLanguage::English;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    std::string deep = "/nonexistent-chrome-bench";
    for (std::size_t level = 2; level < crumbs; ++level) deep += "/folder " + std::to_string(level);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = deep}, services, cx); });
    t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        for (std::size_t tab = 1; tab < tabs; ++tab) v.dispatch({core::ScreenCommand::NewTab{}}, cx);
        v.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{deep}}}}, cx);
    });
    t.run_until_parked();
    if (view.read(t.app()).focused_pane().tabs.size() != tabs || view.read(t.app()).focused_pane().hierarchy.size() != crumbs) {
        state.SkipWithError("the window does not hold the tabs and the crumbs asked for");
        return;
    }
    for (auto _ : state) {
        view.update(t.app(), [](ui::ExplorerView&, ui::ExplorerView::Cx& cx) { cx.notify(); });
        t.run_until_parked(); // render, layout and paint of the whole window
    }
}
// The 1-tab, 2-crumb frame is the window's cost without the chrome's load.
BENCHMARK(BM_ChromeFrame)->Args({1, 2})->Args({30, 40})->Unit(benchmark::kMillisecond);

} // namespace
