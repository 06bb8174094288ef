#include "core/stores/index_progress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/json/json_form.h"
#include "core/store/json_store.h"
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

TEST(ProgressFileForm, ReadsTheFoldersAsAnObjectAndTheFileAsAnArray) {
    auto file = json::from_json_slice<ProgressFile>(
        R"([5, {"/a": {"state": "done", "files": 1, "extra": "x"}, "/b": {"state": "waiting"}}])");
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
    for (const char* bad : {"index-progress-042-7.json", "index-progress-42-07.json", "index-progress-+42-7.json",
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
