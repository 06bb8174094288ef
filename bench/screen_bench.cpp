// The screen state taking a listing of a large folder, and the snapshot the
// views draw from it: the work done on the UI thread when a listing arrives
// without rows made ahead (as tests and scripts send them) and at the next
// render.
#include <benchmark/benchmark.h>

#include "bench/sample_folder.h"
#include "core/screen/screen.h"

namespace {

using namespace vorna::core;

Location folder(const std::string& path) {
    return Location{Location::Folder{path}};
}

// Answers the screen's listing requests with the given entries.
void deliver(Screen& screen, const ScreenEffects& effects, const std::vector<Entry>& entries) {
    for (const ScreenEffect& effect : effects) {
        const auto* request = std::get_if<ScreenEffect::LoadListing>(&effect.value);
        if (request == nullptr) continue;
        screen.update({ScreenCommand::ListingLoaded{entries, {}, request->tab_id, request->token}});
    }
}

// A listing of the place the tab already shows: entries updated, selection kept.
void BM_ScreenApplyReload(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<Entry> entries = vorna::bench::sample_folder_entries("/big", count);
    auto [screen, initial] = Screen::make(ExplorerWorkspace::make(folder("/big")), ViewState{}, std::nullopt);
    deliver(screen, initial, entries);
    screen.update({ScreenCommand::SelectRow{count / 2, false, false}});
    for (auto _ : state) {
        state.PauseTiming();
        ScreenEffects effects = screen.update({ScreenCommand::Refresh{}});
        const auto& request = std::get<ScreenEffect::LoadListing>(effects.front().value);
        ScreenCommand loaded{ScreenCommand::ListingLoaded{entries, {}, request.tab_id, request.token}};
        state.ResumeTiming();
        benchmark::DoNotOptimize(screen.update(std::move(loaded)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A listing of a new place: the entries replace the old ones.
void BM_ScreenApplyNewPlace(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<Entry> entries[2] = {vorna::bench::sample_folder_entries("/big0", count),
                                           vorna::bench::sample_folder_entries("/big1", count)};
    auto [screen, initial] = Screen::make(ExplorerWorkspace::make(folder("/big0")), ViewState{}, std::nullopt);
    deliver(screen, initial, entries[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        ScreenEffects effects = screen.update({ScreenCommand::Navigate{folder(fmt::format("/big{}", next))}});
        const auto& request = std::get<ScreenEffect::LoadListing>(effects.front().value);
        ScreenCommand loaded{ScreenCommand::ListingLoaded{entries[next], {}, request.tab_id, request.token}};
        state.ResumeTiming();
        benchmark::DoNotOptimize(screen.update(std::move(loaded)));
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The snapshot of a pane showing the large folder with a thousand rows selected.
void BM_ScreenSnapshot(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto [screen, initial] = Screen::make(ExplorerWorkspace::make(folder("/big")), ViewState{}, "/home/user");
    deliver(screen, initial, vorna::bench::sample_folder_entries("/big", count));
    screen.update({ScreenCommand::SelectRow{count / 2, false, false}});
    screen.update({ScreenCommand::SelectRow{count / 2 + 999, true, false}});
    for (auto _ : state) {
        ScreenSnapshot snapshot = screen.pane_snapshots();
        benchmark::DoNotOptimize(snapshot.panes.front().rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ScreenApplyReload)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenApplyNewPlace)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSnapshot)->Arg(100'000)->Unit(benchmark::kMillisecond);
