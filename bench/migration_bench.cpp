// The legacy import of a large earlier profile (10,000 quick links, 5,000
// tagged files, 200 workspaces) beside writing the same stores with the
// ordinary atomic store writer: the import's create-only writes (temporary
// file, flush, hard link) should cost about as much.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "core/migration/legacy_import.h"
#include "core/migration/snapshot_adoption.h"
#include "core/store/json_store.h"
#include "core/workspace/saved_workspaces.h"

namespace bench_migration {

using namespace vorna::core;

const LegacyData& large_profile() {
    static const LegacyData data = [] {
        LegacyData d;
        d.source = LegacySource::windows;
        d.location = "/home/user/.old-profile";
        d.quick_links.emplace();
        for (int i = 0; i < 10000; ++i)
            d.quick_links->push_back({std::to_string(i), fmt::format("Link {}", i),
                                      fmt::format("/home/user/문서/p{}/folder {}", i % 97, i), "", "folder"});
        d.file_tags.emplace();
        for (int i = 0; i < 5000; ++i)
            d.file_tags->push_back({fmt::format("/home/user/사진/{}/file-{}.jpg", i % 31, i), {"travel", "2024"}});
        d.workspaces.emplace();
        for (int i = 0; i < 200; ++i)
            d.workspaces->push_back({std::to_string(i), fmt::format("Workspace {}", i),
                                     {"/home/user/a", "/home/user/b"}, 1, "columns2", std::nullopt,
                                     {{"/home/user/c", "details", ""}}, std::nullopt, false, false});
        return d;
    }();
    return data;
}

std::filesystem::path fresh_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-bench-migration-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void BM_LegacyImportLargeProfile(benchmark::State& state) {
    const LegacyData& data = large_profile();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = fresh_folder();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import_legacy_data(folder, data, 1));
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LegacyImportLargeProfile)->Unit(benchmark::kMillisecond);

void BM_AtomicWritesOfTheSameStores(benchmark::State& state) {
    const LegacyData& data = large_profile();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = fresh_folder();
        state.ResumeTiming();
        (void)write_json_file_atomic(folder / "quicklinks.json", QuickLinks{*data.quick_links});
        TagIndex tags;
        for (const Tagged& file : *data.file_tags)
            set_tag_store_entry(tags, file.path, file.tags);
        (void)write_json_file_atomic(folder / "explorer/tags.json", tags);
        SavedWorkspaces saved{saved_workspaces_from_snapshot(*data.workspaces), data.workspaces->size()};
        (void)write_json_file_atomic(folder / "explorer/saved-workspaces.json", saved);
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AtomicWritesOfTheSameStores)->Unit(benchmark::kMillisecond);

} // namespace bench_migration
