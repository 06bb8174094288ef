// The legacy import of a large earlier profile (10,000 quick links, 5,000
// tagged files, 200 workspaces) beside writing the same stores with the
// ordinary atomic store writer: the import's create-only writes (temporary
// file, flush, hard link) should cost about as much.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "content/index/legacy_index.h"
#include "content/sqlite/connection.h"
#include "core/migration/legacy_import.h"
#include "core/migration/plist.h"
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

namespace bench_migration {

// A preferences file of just under the 16 MiB limit in the binary form, made
// by plistutil from XML; empty when plistutil is not installed.
const std::string& large_binary_plist() {
    static const std::string bytes = [] {
        const std::filesystem::path folder = fresh_folder();
        std::string result;
        for (std::size_t entries = 160000; entries > 1000; entries = entries * 9 / 10) {
            std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>folderViews</key><array>";
            for (std::size_t i = 0; i < entries; ++i)
                xml += fmt::format("<dict><key>path</key><string>/Users/u/Documents/project-{}/folder</string>"
                                   "<key>name</key><string>폴더 이름 {}</string><key>size</key><integer>{}</integer>"
                                   "</dict>",
                                   i, i, i * 7);
            xml += "</array></dict></plist>";
            {
                std::FILE* out = std::fopen((folder / "in.xml").c_str(), "wb");
                if (out == nullptr) break;
                std::fwrite(xml.data(), 1, xml.size(), out);
                std::fclose(out);
            }
            const std::string command = fmt::format("plistutil -i '{}' -o '{}' -f bin", (folder / "in.xml").string(),
                                                    (folder / "big.plist").string());
            if (std::system(command.c_str()) != 0) break;
            if (std::filesystem::file_size(folder / "big.plist") <= max_plist_size) {
                std::FILE* in = std::fopen((folder / "big.plist").c_str(), "rb");
                result.resize(std::filesystem::file_size(folder / "big.plist"));
                if (in != nullptr) {
                    result.resize(std::fread(result.data(), 1, result.size(), in));
                    std::fclose(in);
                }
                break;
            }
        }
        std::filesystem::remove_all(folder);
        return result;
    }();
    return bytes;
}

void BM_ReadBinaryPlist16MiB(benchmark::State& state) {
    const std::string& bytes = large_binary_plist();
    if (bytes.empty()) {
        state.SkipWithError("plistutil is not installed");
        return;
    }
    for (auto _ : state) {
        auto value = read_plist(bytes);
        if (!value) state.SkipWithError(value.error().c_str());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadBinaryPlist16MiB)->Unit(benchmark::kMillisecond);

// The independent tool on the same file, converting it to XML.
void BM_PlistutilToXml16MiB(benchmark::State& state) {
    const std::string& bytes = large_binary_plist();
    if (bytes.empty()) {
        state.SkipWithError("plistutil is not installed");
        return;
    }
    const std::filesystem::path folder = fresh_folder();
    {
        std::FILE* out = std::fopen((folder / "big.plist").c_str(), "wb");
        if (out != nullptr) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    const std::string command = fmt::format("plistutil -i '{}' -o /dev/null -f xml", (folder / "big.plist").string());
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("plistutil failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlistutilToXml16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_migration

namespace bench_migration {

// An earlier index of about 200 MiB whose last commits still sit in its log,
// held open by this process as the earlier application would hold it.
struct HeldIndex {
    std::filesystem::path folder = fresh_folder();
    std::filesystem::path database = folder / "desktop-index-v1.sqlite";
    std::optional<vorna::content::Connection> writer;
    HeldIndex() {
        auto opened = vorna::content::Connection::open(database.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!opened) std::abort();
        writer.emplace(std::move(*opened));
        (void)writer->execute_batch(
            "CREATE TABLE configuration(id INTEGER, settings TEXT); CREATE TABLE filler(data BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
            " INSERT INTO filler SELECT randomblob(1048576) FROM n;"
            "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
            "INSERT INTO configuration VALUES (1, '{\"Roots\": [\"/home/u\"]}');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
            " INSERT INTO filler SELECT randomblob(1048576) FROM n;");
    }
    ~HeldIndex() {
        writer.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_LegacyIndexCopyOf200MiB(benchmark::State& state) {
    static HeldIndex index;
    for (auto _ : state) {
        auto settings = vorna::content::import_legacy_index(index.database);
        if (!settings) state.SkipWithError(settings.error().c_str());
    }
}
BENCHMARK(BM_LegacyIndexCopyOf200MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// cp of both files, the floor of any copy.
void BM_CpOfThe200MiBIndex(benchmark::State& state) {
    static HeldIndex index;
    const std::filesystem::path target = fresh_folder();
    const std::string command = fmt::format("cp '{0}' '{0}-wal' '{1}'", index.database.string(), target.string());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
        state.PauseTiming();
        for (const auto& entry : std::filesystem::directory_iterator(target)) std::filesystem::remove(entry.path());
        state.ResumeTiming();
    }
    std::filesystem::remove_all(target);
}
BENCHMARK(BM_CpOfThe200MiBIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace bench_migration
