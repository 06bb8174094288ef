// The folder tools driven by scenarios in the real program on Xvfb: two
// folders of 200 files compared and synced until they are equal; a cache
// folder the run made moved to the Trash, which the run's end empties of it
// again, while a cache the run did not make stays; the block map of the
// storage view entered, left and waited for over a large folder; the legacy
// import of the first start checked against its source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "test_support/temp_folder.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_text(entry.path());
    }
    return files;
}

void write_fixture_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string with_paths(std::string text, const std::map<std::string, std::string>& paths) {
    for (const auto& [name, path] : paths) {
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + path.size()))
            text.replace(at, name.size(), path);
    }
    return text;
}

std::string detail_of(const core::json::JsonValue& record) {
    return record.find("detail")->as_string();
}

// Both ways, so that the folders end equal: three files only on the left,
// two only on the right. (The folders lie outside the run's start folder,
// which must start empty.)
constexpr std::string_view sync_scenario = R"({
  "steps": [
    {"op": "navigate", "path": "LEFT"},
    {"op": "sync_open"},
    {"op": "dialog_text", "text": "RIGHT"},
    {"op": "sync_compare"},
    {"op": "wait_sync"},
    {"op": "expect", "sync": {"compared": true, "differences": 5, "planned": 3, "mode": "left_to_right"}},
    {"op": "sync_mode", "mode": "bidirectional"},
    {"op": "expect", "sync": {"planned": 5, "busy": false}},
    {"op": "sync_apply"},
    {"op": "wait_sync"},
    {"op": "expect", "sync": {"compared": false, "message_contains": "5 items copied"}},
    {"op": "sync_compare"},
    {"op": "wait_sync"},
    {"op": "expect", "sync": {"differences": 0, "planned": 0}}
  ]
})";

TEST_F(ScriptedExplorer, AScenarioSyncsTwoFoldersOf200FilesWithFiveDifferencesUntilTheyAreEqual) {
    const fs::path left = temp / "sync-200/L", right = temp / "sync-200/R";
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        const std::string text = "file " + std::to_string(i);
        if (i >= 3) write_fixture_file(right / name, text);
        if (i < 198) write_fixture_file(left / name, text);
    }
    write_fixture_file(temp / "sync.json",
                       with_paths(std::string(sync_scenario), {{"LEFT", left.string()}, {"RIGHT", right.string()}}));
    const PreparedScenario prepared = prepare_scenario(temp / "sync.json");
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const std::map<std::string, std::string> on_left = files_below(left);
    EXPECT_EQ(on_left.size(), 200u);
    EXPECT_EQ(on_left, files_below(right));
}

TEST_F(ScriptedExplorer, AScenarioMovesItsOwnCacheToTheTrashAndTheRunsEndDeletesItThere) {
    // A cache the run did not make: found in the home folder, never offered.
    write_fixture_file(temp / "home/.npm/_cacache/index", "i");
    const fs::path trash = temp / "home/.local/share/Trash";
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/cleanup_trash.json"));
    RunningChild program = start_scenario(prepared, {"XDG_DATA_HOME=" + (temp / "home/.local/share").string()});
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 18u) << run.result_text;
    EXPECT_EQ(detail_of(steps[11]),
              "휴지통으로 보냄 [\"" + (prepared.start / "proj/node_modules").string() + "\"]");
    EXPECT_EQ(detail_of(steps[15]), "휴지통 1개");

    EXPECT_EQ(run.result->find("trash_cleaned")->as_unsigned(), 1u);
    EXPECT_FALSE(fs::exists(prepared.start / "proj/node_modules"));
    EXPECT_TRUE(fs::exists(prepared.start / "proj/package.json"));
    EXPECT_TRUE(fs::exists(temp / "home/.npm/_cacache/index"));
    EXPECT_TRUE(fs::is_empty(trash / "files")) << "the run's end deleted what it trashed";
    EXPECT_TRUE(fs::is_empty(trash / "info"));
}

// The block map of a small tree the run makes, entered and left, then of a
// large folder whose measurement takes longer than one look of the wait.
constexpr std::string_view treemap_scenario = R"({
  "steps": [
    {"op": "mkdir", "path": "$ROOT/media/photos"},
    {"op": "write_file", "path": "$ROOT/media/photos/a.txt", "text": "a picture, or nearly"},
    {"op": "write_file", "path": "$ROOT/media/notes.txt", "text": "notes"},
    {"op": "navigate", "path": "$ROOT/media"},
    {"op": "storage"},
    {"op": "wait_treemap"},
    {"op": "expect", "treemap": {"path": "$ROOT/media", "folders": ["photos"], "names": ["notes.txt"]}},
    {"op": "treemap_enter", "name": "photos"},
    {"op": "wait_treemap", "path": "$ROOT/media/photos/"},
    {"op": "expect", "treemap": {"path": "$ROOT/media/photos", "names": ["a.txt"], "absent": ["photos"]}},
    {"op": "treemap_back"},
    {"op": "wait_treemap"},
    {"op": "expect", "location": "$ROOT/media", "treemap": {"folders": ["photos"]}},
    {"op": "navigate", "path": "LARGE"},
    {"op": "wait_treemap"},
    {"op": "expect", "treemap": {"path": "LARGE", "folders": ["part-0", "part-39"]}}
  ]
})";

TEST_F(ScriptedExplorer, AScenarioEntersAndLeavesTheBlockMapAndWaitsForALargeFoldersMeasurement) {
    // One byte each, so that every part takes space; the walk costs one look
    // per item. In memory where there is room: so many files come and go
    // slowly on a busy disk.
    const std::unique_ptr<vorna::testing::TempFolder> in_memory =
        vorna::testing::temp_folder_on_another_device(temp.path());
    const fs::path large = (in_memory ? in_memory->path() : temp.path()) / "large";
    for (int part = 0; part < 40; ++part) {
        const fs::path folder = large / ("part-" + std::to_string(part));
        fs::create_directories(folder);
        for (int i = 0; i < 1000; ++i) {
            const int made = ::open((folder / std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(made, 0);
            ASSERT_EQ(::write(made, "x", 1), 1);
            ::close(made);
        }
    }
    write_fixture_file(temp / "treemap.json", with_paths(std::string(treemap_scenario), {{"LARGE", large.string()}}));
    const PreparedScenario prepared = prepare_scenario(temp / "treemap.json");
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 17u) << run.result_text;
    EXPECT_EQ(detail_of(steps[8]), (prepared.start / "media/photos").string());
}

TEST_F(ScriptedExplorer, AScenarioChecksTheLegacyImportOfItsFirstStart) {
    const fs::path favorite = temp / "projects";
    fs::create_directories(favorite);
    write_fixture_file(temp / "earlier/native-quick-links.json", R"([{"Id": "1", "Name": "Docs", "Target": "/docs"}])");
    write_fixture_file(temp / "earlier/sidebar-favorites.json", "[\"" + favorite.string() + "\"]");
    write_fixture_file(temp / "legacy.json", R"({"steps": [{"op": "legacy_import", "items": ["quickLinks", "favorites"],
                                                             "favorites": [")" + favorite.string() + R"("]}]})");
    const PreparedScenario prepared = prepare_scenario(temp / "legacy.json");
    RunningChild program = start_scenario(prepared, {"VORNA_LEGACY_SOURCE=" + (temp / "earlier").string()});
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 2u) << run.result_text;
    EXPECT_TRUE(detail_of(steps[1]).starts_with("17 항목 확인, legacy import from Windows " + (temp / "earlier").string()))
        << run.result_text;
}

} // namespace
} // namespace vorna::ui::e2e
