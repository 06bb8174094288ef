// The Compare and Sync Folders sheet driven by a scenario in the real
// program: two folders compared and synced one way with the conflict added as
// a copy, then the other way; both then hold every item and no item that was
// there before changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

// Relative path to content, files only.
std::map<std::string, std::string> sync_files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_text(entry.path());
    }
    return files;
}

// One way with the conflict added as a copy, then the other way without.
// The folders lie outside the run's start folder, which must start empty.
constexpr std::string_view sync_scenario = R"({
  "steps": [
    {"op": "navigate", "path": "LEFT"},
    {"op": "reload"},
    {"op": "sync_open"},
    {"op": "dialog_text", "text": "RIGHT"},
    {"op": "confirm"},
    {"op": "wait_sync"},
    {"op": "sync_copy_conflicts"},
    {"op": "sync_apply"},
    {"op": "wait_sync"},
    {"op": "sync_compare"},
    {"op": "wait_sync"},
    {"op": "sync_copy_conflicts"},
    {"op": "sync_mode", "mode": "right_to_left"},
    {"op": "sync_apply"},
    {"op": "wait_sync"},
    {"op": "reload"}
  ]
})";

void write_fixture_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST_F(ScriptedExplorer, AScenarioComparesTwoFoldersAndSyncsThemBothWaysWithoutOverwriting) {
    const fs::path left = temp / "sync-fixture/L", right = temp / "sync-fixture/R";
    write_fixture_file(left / "a.txt", "only left");
    write_fixture_file(left / "same.txt", "same");
    write_fixture_file(left / "c.txt", "left version");
    write_fixture_file(left / "deep/x/y.txt", "deep");
    write_fixture_file(right / "same.txt", "same");
    write_fixture_file(right / "c.txt", "right version");
    write_fixture_file(right / "r.txt", "only right");
    write_fixture_file(right / "rdir/z.txt", "z");
    std::string scenario(sync_scenario);
    scenario.replace(scenario.find("LEFT"), 4, left.string());
    scenario.replace(scenario.find("RIGHT"), 5, right.string());
    write_fixture_file(temp / "sync.json", scenario);
    const PreparedScenario prepared = prepare_scenario(temp / "sync.json");

    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;

    const std::map<std::string, std::string> common = {
        {"a.txt", "only left"},  {"same.txt", "same"}, {"deep/x/y.txt", "deep"},
        {"r.txt", "only right"}, {"rdir/z.txt", "z"},  {"c (2).txt", "left version"},
    };
    std::map<std::string, std::string> want_left = common, want_right = common;
    want_left["c.txt"] = "left version";
    want_right["c.txt"] = "right version";
    EXPECT_EQ(sync_files_below(left), want_left);
    EXPECT_EQ(sync_files_below(right), want_right);
}

} // namespace
} // namespace vorna::ui::e2e
