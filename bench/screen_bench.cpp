// The screen state taking a listing of a large folder, and the snapshot the
// views draw from it: the work done on the UI thread when a listing arrives
// and at the next render.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "core/screen/screen.h"

namespace {

using namespace vorna::core;

std::vector<Entry> folder_of(const std::string& folder, std::size_t count) {
    static const char* const stems[] = {"report", "Photo", "notes", "사진", "Backup", "draft", "invoice", "영수증"};
    static const char* const extensions[] = {".pdf", ".jpg", ".txt", ".png", ".zip", ".docx", ".md", ".mp4"};
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool is_folder = i % 17 == 0;
        const std::string name =
            fmt::format("{} {}{}", stems[i % 8], (i * 7919) % count, is_folder ? "" : extensions[(i / 8) % 8]);
        Entry entry = Entry::make(folder + "/" + name, !is_folder);
        if (!is_folder) entry.size = (i * 104729) % 50'000'000;
        entry.modified = 1.7e9 - static_cast<double>((i * 3571) % 30'000'000);
        entries.push_back(std::move(entry));
    }
    return entries;
}

Location folder(const std::string& path) { return Location{Location::Folder{path}}; }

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
    const std::vector<Entry> entries = folder_of("/big", count);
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
    const std::vector<Entry> entries[2] = {folder_of("/big0", count), folder_of("/big1", count)};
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
    deliver(screen, initial, folder_of("/big", count));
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
