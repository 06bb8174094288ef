// The tags of a large listing gathered by the lookup thread, and the colour
// labels of a large folder listing as its redraws ask for them.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/stores/folder_colors.h"
#include "core/stores/tag_lookup.h"

namespace {

namespace stdfs = std::filesystem;
constexpr int listed_entries = 10'000;
constexpr int tagged_entries = 1'000;

stdfs::path bench_folder() {
    static const stdfs::path path = [] {
        char pattern[] = "/tmp/vorna-tag-bench-XXXXXX";
        return stdfs::path(::mkdtemp(pattern));
    }();
    return path;
}

void BM_LookupEntryTags(benchmark::State& state) {
    auto store = std::make_shared<vorna::core::TagStore>(vorna::core::TagStore::open(bench_folder() / "tags.json"));
    std::vector<vorna::core::Entry> entries;
    for (int i = 0; i < listed_entries; ++i) {
        const std::string path = "/home/user/Documents/file " + std::to_string(i) + ".txt";
        entries.push_back(vorna::core::Entry::make(path, true));
    }
    for (int i = 0; i < tagged_entries; ++i) {
        (void)store->set_tags(entries[static_cast<std::size_t>(i) * (listed_entries / tagged_entries)].path,
                              std::vector<std::string>{"work", "빨간색"});
    }
    const vorna::core::TagLookupSettings settings{.mount_points = std::vector<std::string>{}};
    for (auto _ : state) {
        auto tags = vorna::core::lookup_entry_tags(entries, store, settings);
        if (tags.size() != tagged_entries) {
            state.SkipWithError("not every tagged entry came back");
            return;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.SetItemsProcessed(state.iterations() * listed_entries);
}
BENCHMARK(BM_LookupEntryTags)->Unit(benchmark::kMillisecond);

void BM_FolderColorLookupCached(benchmark::State& state) {
    vorna::core::FolderColors colors;
    std::vector<std::string> folders;
    for (int i = 0; i < listed_entries; ++i) folders.push_back("/home/user/Projects/Folder " + std::to_string(i));
    for (int i = 0; i < listed_entries; i += 10) colors.set_label(folders[static_cast<std::size_t>(i)], vorna::core::FolderColor::blue);
    // Lower-cased labels make every unlabelled folder ask the disk once.
    colors.set_label("/home/user/projects/folder 1", vorna::core::FolderColor::red);
    const vorna::core::SharedFolderColors shared(colors, std::nullopt);
    for (const std::string& folder : folders) benchmark::DoNotOptimize(shared.color_of(folder));
    for (auto _ : state) {
        for (const std::string& folder : folders) benchmark::DoNotOptimize(shared.color_of(folder));
    }
    state.SetItemsProcessed(state.iterations() * listed_entries);
}
BENCHMARK(BM_FolderColorLookupCached)->Unit(benchmark::kMillisecond);

} // namespace
