// Scrolling a large folder page by page in the details table and the icons
// grid: one frame per page, on the test platform. Rows are read from the
// listing model by index, so a frame should cost only the rows in view.
#include <benchmark/benchmark.h>

#include "bench/sample_folder.h"
#include "core/fs/local_file_system.h"
#include "bench/scroll_pages.h"
#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "platform/core_os/linux_core_os.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/background_tasks.h"

namespace {

using namespace vorna;

struct ScrollDisk {
    platform::LinuxCoreOs os;
    core::DiskFileSystem fs{os};
};

void scroll_pages(benchmark::State& state, core::ViewMode mode) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string place = "/nonexistent-bench/scroll";
    kelv::TestApp t;
    auto disk = std::make_shared<ScrollDisk>();
    ui::ExplorerServices services;
    services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &disk->fs);
    auto view = t.app().new_entity<ui::ExplorerView>(
        [&](ui::ExplorerView::Cx& cx) { return ui::ExplorerView::make({.folder = place}, services, cx); });
    const kelv::WindowId window = t.open_view({1280, 800}, view);
    t.run_until_parked();
    view.update(t.app(), [&](ui::ExplorerView& v, ui::ExplorerView::Cx& cx) {
        // A fresh request for the place, answered with the sample entries.
        core::ScreenEffects effects = v.screen.update({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{place + "2"}}}});
        v.screen.sync_views();
        for (const core::ScreenEffect& effect : effects) {
            if (const auto* request = std::get_if<core::ScreenEffect::LoadListing>(&effect.value)) {
                on_listing(v, {core::ScreenCommand::ListingLoaded{bench::sample_folder_entries(place + "2", count), {},
                                                                  request->tab_id, request->token}},
                              cx);
            }
        }
        v.dispatch({core::ScreenCommand::SetViewMode{mode}}, cx);
    });
    t.run_until_parked();
    const std::optional<kelv::Bounds> pane = t.bounds_of(window, "pane:0");
    if (!pane) {
        state.SkipWithError("no pane");
        return;
    }
    bench::scroll_by_pages(state, t, window, pane->center(), pane->size.height - 60);
}

void BM_ListingScrollPageDetails(benchmark::State& state) { scroll_pages(state, core::ViewMode::details); }
void BM_ListingScrollPageIcons(benchmark::State& state) { scroll_pages(state, core::ViewMode::icons); }

} // namespace

BENCHMARK(BM_ListingScrollPageDetails)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingScrollPageIcons)->Arg(100'000)->Unit(benchmark::kMillisecond);
