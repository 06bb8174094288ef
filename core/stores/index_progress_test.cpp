#include "core/stores/index_progress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/json/json_form.h"
#include "core/store/json_store.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;

ProgressFile sample() {
    return ProgressFile{
        .updated_ms = 1700000000123,
        .folders = {{"/docs", {.state = ProgressState::indexing, .done = 12, .total = 40, .current = "/docs/a.pdf"}},
                    {"/w", {.state = ProgressState::finding, .found = 3, .read = 2}},
                    {"/d", {.state = ProgressState::done, .files = 7}},
                    {"/p", {.state = ProgressState::paused}}}};
}

TEST(ProgressFileForm, WritesPairsWithTheStateFirstAndReadsThemBack) {
    auto text = json::to_json_pretty(sample());
    ASSERT_TRUE(text);
    const std::string start = "{\n  \"updated_ms\": 1700000000123,\n  \"folders\": [\n    [\n      \"/docs\",\n"
                                    "      {\n        \"state\": \"indexing\",\n        \"done\": 12,\n"
                                    "        \"total\": 40,\n        \"current\": \"/docs/a.pdf\"\n      }\n";
    EXPECT_EQ(text->substr(0, start.size()), start);
    EXPECT_EQ(json::from_json_slice<ProgressFile>(*text), sample());
}

TEST(ProgressFileForm, ReadsTheFileAsAnArray) {
    auto file = json::from_json_slice<ProgressFile>(
        R"([5, [["/a", {"state": "done", "files": 1, "extra": "x"}], ["/b", {"state": "waiting"}]]])");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->updated_ms, 5U);
    ASSERT_EQ(file->folders.size(), 2U);
    EXPECT_EQ(file->folders[0], (ProgressFolder{"/a", {.state = ProgressState::done, .files = 1}}));
    EXPECT_EQ(file->folders[1].path, "/b");
}

TEST(ProgressFileForm, RejectsMalformedFolders) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"updated_ms": 1, "folders": [["/a"]]})", "invalid length 1"},
        {R"({"updated_ms": 1, "folders": {"/a": {"state": "done", "files": 1}}})", "invalid type: map"},
        {R"({"updated_ms": 1, "folders": [["/a", {"state": "paused"}, 3]]})", "invalid length 3"},
        {R"({"updated_ms": 1, "folders": [["/a", {"state": "Waiting"}]]})",
         "unknown variant `Waiting`, expected one of `waiting`, `scanning`, `finding`, `indexing`, `done`, `paused`"},
        {R"({"updated_ms": 1, "folders": [["/a", {"state": "finding", "found": 1}]]})", "missing field `read`"},
        {R"({"updated_ms": 1, "folders": [["/a", {"state": "done", "files": -1}]]})", "invalid value"},
        {R"({"updated_ms": 1, "folders": [["/a", {"files": 1}]]})", "missing field `state`"},
        {R"({"folders": []})", "missing field `updated_ms`"},
        {"[1]", "invalid length 1"},
        {R"({"updated_ms": 1, "folders": []} [])", "trailing characters"},
    };
    for (const auto& c : cases) {
        auto file = json::from_json_slice<ProgressFile>(c.text);
        ASSERT_FALSE(file) << c.text;
        EXPECT_TRUE(file.error().text().starts_with(c.error)) << c.text << "\n" << file.error().text();
    }
}

TEST(ProgressFileName, OnlyCanonicalNamesAreProgressFiles) {
    auto name = parse_progress_file_name("index-progress-42-7.json");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->pid, 42U);
    EXPECT_EQ(name->number, 7U);
    EXPECT_EQ(progress_file_name(42, 7), "index-progress-42-7.json");
    EXPECT_EQ(progress_file_name(4242, 3), "index-progress-4242-3.json");
    EXPECT_TRUE(parse_progress_file_name("index-progress-7-1.json"));
    for (const char* bad : {"index-progress-007-1.json", "index-progress-+7-1.json", "index-progress-7.json",
                            "index-progress-7-1.json.tmp", ".index-progress-7-1.json.7.1.tmp",
                            "index-progress-7-18446744073709551616.json", "index-progress--1.json",
                            "index-progress-1--1.json","index-progress-042-7.json", "index-progress-42-07.json", "index-progress-+42-7.json",
                            "index-progress-42.json", "index-progress-42-.json", "index-progress-4294967296-1.json",
                            "index-progress-1-2.json.tmp", "Index-progress-1-2.json"}) {
        EXPECT_FALSE(parse_progress_file_name(bad)) << bad;
    }
}

using ProgressFiles = vorna::testing::TempFolderTest;

TEST_F(ProgressFiles, TheListerSkipsOversizedAndIrregularFiles) {
    ASSERT_TRUE(write_json_file_atomic(temp / progress_file_name(10, 1), sample()));
    temp.write_file(progress_file_name(11, 1), std::string(max_progress_file_size, ' '));
    temp.write_file(progress_file_name(12, 1), std::string(max_progress_file_size + 1, ' '));
    temp.make_folder(progress_file_name(13, 1));
    temp.write_file("index-progress-014-1.json", "{}");
    std::filesystem::create_symlink(temp / progress_file_name(10, 1), temp / progress_file_name(15, 1));

    auto listed = list_progress_files(temp.path());
    std::vector<std::uint32_t> pids;
    for (const auto& file : listed) pids.push_back(file.pid);
    std::ranges::sort(pids);
    EXPECT_EQ(pids, (std::vector<std::uint32_t>{10, 11}));
    EXPECT_TRUE(list_progress_files(temp / "absent").empty());

    auto loaded = load_json_file<ProgressFile>(temp / progress_file_name(10, 1));
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, sample());
}

TEST_F(ProgressFiles, ListsSortedAndCountsOnlyWhatReadersWouldRead) {
    for (auto [pid, number] : {std::pair{30U, 2U}, {4U, 9U}, {30U, 10U}, {200U, 1U}})
        ASSERT_TRUE(write_progress_file(sample(), temp / progress_file_name(pid, number)));
    temp.write_file("index-progress-5-1.json.tmp", "{}");
    temp.write_file("notes.json", "{}");
    ASSERT_EQ(::mkfifo((temp / progress_file_name(6, 1)).c_str(), 0600), 0);

    std::vector<std::string> names;
    for (const auto& file : list_progress_files(temp.path())) {
        names.push_back(file.path.filename().string());
        EXPECT_EQ(file.path.parent_path(), temp.path());
        EXPECT_EQ(parse_progress_file_name(names.back())->pid, file.pid);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"index-progress-200-1.json", "index-progress-30-10.json",
                                               "index-progress-30-2.json", "index-progress-4-9.json"}));
    EXPECT_EQ(count_progress_files(temp.path()), 4U);
    EXPECT_EQ(count_progress_files(temp / "absent"), 0U);

    std::filesystem::directory_iterator entries(temp.path());
    std::size_t stepped = 0;
    while (next_progress_file(entries)) ++stepped;
    EXPECT_EQ(stepped, 4U);
    EXPECT_FALSE(next_progress_file(entries));
}

TEST_F(ProgressFiles, TheLoaderRefusesLinksBigFilesAndBrokenText) {
    const auto good = temp / progress_file_name(1, 1);
    ASSERT_TRUE(write_progress_file(sample(), good));
    EXPECT_EQ(load_progress_file(good), sample());

    std::filesystem::create_symlink(good, temp / progress_file_name(2, 1));
    auto padded = *json::to_json_pretty(sample());
    padded.resize(max_progress_file_size + 1, ' ');
    temp.write_file(progress_file_name(3, 1), padded);
    temp.write_file(progress_file_name(4, 1), R"({"updated_ms": 1, "folders": [["/a", {"state": "done"}]]})");
    ASSERT_EQ(::mkfifo((temp / progress_file_name(5, 1)).c_str(), 0600), 0);
    for (std::uint32_t pid : {2U, 3U, 4U, 5U, 6U})
        EXPECT_EQ(load_progress_file(temp / progress_file_name(pid, 1)), std::nullopt) << pid;

    // Exactly the limit still reads.
    padded.resize(max_progress_file_size);
    temp.write_file(progress_file_name(7, 1), padded);
    EXPECT_EQ(load_progress_file(temp / progress_file_name(7, 1)), sample());
}

TEST_F(ProgressFiles, WritingMakesTheFolderAndNeedsOne) {
    const auto path = temp / "explorer" / progress_file_name(9, 1);
    ASSERT_TRUE(write_progress_file(sample(), path));
    EXPECT_EQ(read_file(path), *json::to_json_pretty(sample()));
    auto failed = write_progress_file(sample(), "/");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display_text(), "저장 폴더가 없음");
}

TEST_F(ProgressFiles, RefreshWaitsLongerWhenEverythingIsDone) {
    using enum ProgressState;
    const std::vector<ProgressFolder> all_done{{"/a", {.state = done, .files = 1}}, {"/b", {.state = done}}};
    const std::vector<ProgressFolder> one_busy{{"/a", {.state = done}}, {"/b", {.state = waiting}}};
    const std::vector<ProgressFolder> empty;
    struct Case {
        const std::vector<ProgressFolder>* folders;
        std::uint64_t since;
        bool written;
    };
    const Case cases[] = {{&one_busy, 2'499, false},     {&one_busy, 2'500, true},    {&all_done, 2'500, false},
                          {&all_done, 299'999, false},   {&all_done, 300'000, true},  {&empty, 299'999, false},
                          {&empty, 300'000, true},       {&one_busy, UINT64_MAX, true}};
    const auto path = temp / progress_file_name(1, 1);
    std::uint64_t now = 1'000;
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        auto refresh = refresh_progress_file(path, *c.folders, c.since, ++now);
        EXPECT_EQ(refresh.written, c.written) << c.since;
        EXPECT_TRUE(refresh.result);
        if (!c.written) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_EQ(load_progress_file(path), (ProgressFile{now, *c.folders}));
    }
    temp.write_file("file", "");
    auto failed = refresh_progress_file(temp / "file" / "x.json", one_busy, 2'500, now);
    EXPECT_TRUE(failed.written);
    EXPECT_FALSE(failed.result);
}

TEST_F(ProgressFiles, PruneDeletesOnlyOldFilesOfOtherProcesses) {
    const std::uint64_t now = 100'000'000;
    const std::uint64_t max_age = progress_file_max_age_ms;
    auto write = [&](std::uint32_t pid, std::uint64_t updated) {
        ASSERT_TRUE(write_progress_file({.updated_ms = updated, .folders = {}}, temp / progress_file_name(pid, 1)));
    };
    write(1, 0);                    // own file, however old
    write(2, 0);                    // old: goes
    write(3, now - max_age);        // exactly at the limit: stays
    write(4, now - max_age - 1);    // just over: goes
    write(5, now + 5'000);          // from the future: age 0
    temp.write_file(progress_file_name(6, 1), "not json");
    temp.write_file("index-progress-07-1.json", R"({"updated_ms": 0, "folders": []})");
    prune_progress_files(temp.path(), now, max_age, 1);
    prune_progress_files(temp / "absent", now, max_age, 1);

    std::vector<std::uint32_t> left;
    for (const auto& file : list_progress_files(temp.path())) left.push_back(file.pid);
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::uint32_t>{1, 3, 5, 6}));
    EXPECT_TRUE(std::filesystem::exists(temp / "index-progress-07-1.json"));
}

TEST(ProgressForRoots, KeepsUnfinishedProgressOnlyWhileFresh) {
    using enum ProgressState;
    const ProgressFile file{
        .updated_ms = 1'000'000,
        .folders = {{"/a", {.state = indexing, .done = 1, .total = 2}},
                    {"/b", {.state = done, .files = 4}},
                    {"C:\\Docs", {.state = paused}},
                    {"/a", {.state = done, .files = 9}}}};
    const std::vector<std::string> roots{"/a", "/b", "c:\\docs", "/absent", "/b/"};
    struct Case {
        std::uint64_t now;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {1'020'000, {"/a", "/b", "c:\\docs"}},
        {1'020'001, {"/b"}},
        {999'000, {"/a", "/b", "c:\\docs"}}, // a clock behind the writer's counts as age 0
    };
    for (const auto& c : cases) {
        std::vector<std::string> kept;
        for (const auto& [root, progress] : progress_for_roots(file, roots, c.now)) kept.push_back(root);
        EXPECT_EQ(kept, c.kept) << c.now;
    }
    const auto fresh = progress_for_roots(file, roots, 1'000'000);
    EXPECT_EQ(fresh.at("/a").state, indexing); // the first entry of a folder counts
    EXPECT_EQ(fresh.at("c:\\docs").state, paused);
}

TEST_F(ProgressFiles, MergeShowsTheMostActiveStateThenTheNewestFile) {
    using enum ProgressState;
    const std::uint64_t now = 5'000'000;
    auto write = [&](std::uint32_t pid, std::uint64_t updated, std::vector<ProgressFolder> folders) {
        ASSERT_TRUE(write_progress_file({updated, std::move(folders)}, temp / progress_file_name(pid, 1)));
    };
    write(1, now - 10, {{"/idx", {.state = done, .files = 1}},
                        {"/new", {.state = done, .files = 1}},
                        {"/tie", {.state = waiting}},
                        {"/rank", {.state = scanning}}});
    write(2, now - 5, {{"/idx", {.state = indexing, .done = 2, .total = 3}},
                       {"/new", {.state = done, .files = 2}},
                       {"/rank", {.state = paused}}});
    write(3, now - 10, {{"/tie", {.state = waiting}}, {"/stale", {.state = indexing}}});
    write(4, now - 30'000, {{"/stale", {.state = done, .files = 7}}, {"/tie", {.state = indexing}}});
    temp.write_file(progress_file_name(5, 1), "{broken");

    const std::vector<std::string> roots{"/idx", "/new", "/tie", "/rank", "/stale", "/none"};
    const auto merged = merged_folder_progress(temp.path(), roots, now);
    EXPECT_EQ(merged.size(), 5U);
    EXPECT_EQ(merged.at("/idx"), (FolderProgress{.state = indexing, .done = 2, .total = 3}));
    EXPECT_EQ(merged.at("/new"), (FolderProgress{.state = done, .files = 2}));
    EXPECT_EQ(merged.at("/tie").state, waiting); // the stale "indexing" of file 4 does not count
    EXPECT_EQ(merged.at("/rank").state, scanning);
    EXPECT_EQ(merged.at("/stale").state, indexing);
    EXPECT_TRUE(merged_folder_progress(temp / "absent", roots, now).empty());
}

// The body of the writer process that the test below kills; runs only there.
TEST(ProgressFileChild, RewritesItsFileUntilKilled) {
    const char* path = std::getenv("VORNA_TEST_PROGRESS_FILE");
    if (path == nullptr) GTEST_SKIP() << "runs as a child of AWriterKilledMidWriteLeavesAWholeFile";
    for (std::uint64_t generation = 1;; ++generation) {
        ProgressFile record{.updated_ms = generation, .folders = {}};
        for (int i = 0; i < 2'000; ++i)
            record.folders.push_back({"/folder-" + std::to_string(i), {.state = ProgressState::done, .files = generation}});
        ASSERT_TRUE(write_progress_file(record, path));
    }
}

// A file the reader loads is one whole generation: every folder carries the
// generation the record was written with.
bool whole_generation(const ProgressFile& file) {
    return file.folders.size() == 2'000 && std::ranges::all_of(file.folders, [&](const ProgressFolder& folder) {
               return folder.progress.files == file.updated_ms;
           });
}

TEST_F(ProgressFiles, AWriterKilledMidWriteLeavesAWholeFile) {
    const auto path = temp / "explorer" / progress_file_name(77, 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int loads = 0;
    int broken = 0;
    std::uint64_t last_generation = 0;
    {
        auto child = vorna::testing::RunningChild::start(
            {self, "--gtest_filter=ProgressFileChild.RewritesItsFileUntilKilled"},
            {.time_limit = std::chrono::seconds(60), .extra_environment = {"VORNA_TEST_PROGRESS_FILE=" + path.string()}},
            (temp / "child.log").string());
        ASSERT_GT(child.pid(), 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Read while the writer replaces the file, until several generations went by.
        while (last_generation < 5 && std::chrono::steady_clock::now() < give_up) {
            if (!std::filesystem::exists(path)) continue;
            auto file = load_progress_file(path);
            ++loads;
            if (!file || !whole_generation(*file)) {
                ++broken;
                continue;
            }
            last_generation = std::max(last_generation, file->updated_ms);
        }
    } // killed here, most likely in the middle of a write
    EXPECT_GE(last_generation, 5U) << read_file(temp / "child.log");
    EXPECT_EQ(broken, 0) << loads;
    const auto left = load_progress_file(path);
    ASSERT_TRUE(left);
    EXPECT_TRUE(whole_generation(*left));
    EXPECT_EQ(count_progress_files(path.parent_path()), 1U); // a half temporary file is not listed
}

TEST(FolderProgressDetail, NeverRepeatsTheHeadline) {
    using enum ProgressState;
    const FolderProgress running{.state = indexing, .done = 3, .total = 10, .current = "a.pdf"};
    struct Case {
        UiLanguage language;
        const char* headline;
        FolderProgress progress;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {UiLanguage::English, "Indexing · 3/10", running, "a.pdf"},
        {UiLanguage::English, "Indexing · 3/10 · a.pdf", running, std::nullopt},
        {UiLanguage::English, "Documents", running, "Indexing · 3/10 · a.pdf"},
        {UiLanguage::English, "Indexing · 3/10", {.state = indexing, .done = 3, .total = 10}, std::nullopt},
        {UiLanguage::Korean, "색인 중 · 3/10", running, "a.pdf"},
        {UiLanguage::German, "Indizierung angehalten", {.state = paused}, std::nullopt},
        {UiLanguage::German, "Indexing paused", {.state = paused}, "Angehalten"},
        {UiLanguage::French, "Indexation de Vorna", {.state = done, .files = 5}, "Indexé · 5 fichiers"},
        {UiLanguage::Japanese, "インデックスを更新中", {.state = finding, .found = 9, .read = 0}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder_progress_detail(c.language, c.headline, c.progress), c.detail) << c.headline;
}

TEST(FolderProgressText, ShowsEachStateInTheUsersLanguage) {
    using enum ProgressState;
    struct Case {
        FolderProgress progress;
        UiLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {{.state = waiting}, UiLanguage::Korean, "대기 중"},
        {{.state = scanning}, UiLanguage::German, "Zu indizierende Dokumente werden gesucht"},
        {{.state = paused}, UiLanguage::Japanese, "一時停止中"},
        {{.state = done, .files = 1234}, UiLanguage::English, "Indexed · 1234 files"},
        {{.state = done, .files = 1}, UiLanguage::German, "Indiziert · 1 Datei"},
        {{.state = done, .files = 0}, UiLanguage::French, "Indexé · 0 fichier"},
        {{.state = indexing, .done = 0, .total = 0}, UiLanguage::English, "Indexing · 0/0"},
        {{.state = indexing, .done = 3, .total = 9, .current = "/a/{done}.txt"}, UiLanguage::French,
         "Indexation · 3/9 · /a/{done}.txt"},
        {{.state = finding, .found = 50, .read = 0}, UiLanguage::English, "Updating index"},
        {{.state = finding, .found = 50, .read = 4}, UiLanguage::Korean, "색인 갱신 중 (새로 반영 4개)"},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_progress_text(c.progress, c.language), c.text);
}

} // namespace
} // namespace vorna::core
