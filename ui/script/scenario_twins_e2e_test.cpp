// Keyboard-and-pointer end-to-end cases written again as scenarios on the
// real program on Xvfb, so that both roads are known to reach the same
// state: the sheets' New Folder, Rename and a paste onto a taken name whose
// conflict sheet keeps both; Make Alias picked from a file's menu; Move to
// Trash from the menu of a selection of three; the chrome's tabs, history and
// view modes. The scenarios' checks and then the
// disk tell.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ScriptedExplorer, NewFolderRenameAndAConflictKeptBothAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/sheets_by_steps.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;

    const fs::path& root = prepared.start;
    EXPECT_TRUE(fs::is_directory(root / "Quarterly"));
    EXPECT_FALSE(fs::exists(root / "Reports"));
    EXPECT_EQ(read_text(root / "inner" / "a (2).txt"), "outer");
    EXPECT_EQ(read_text(root / "inner" / "a.txt"), "inner");
    EXPECT_EQ(read_text(root / "a.txt"), "outer") << "copied, not moved";
}

TEST_F(ScriptedExplorer, MakeAliasPickedFromAFilesMenuAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/context_menu_by_steps.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(fs::read_symlink(prepared.start / "note.txt alias"), prepared.start / "note.txt");
}

TEST_F(ScriptedExplorer, MoveToTrashFromTheMenuOfASelectionOfThreeAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/selection_menu.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_FALSE(fs::exists(prepared.start / name)) << name;
    EXPECT_TRUE(fs::exists(prepared.start / "note.txt")) << "only the selection goes";
}

TEST_F(ScriptedExplorer, TabsHistoryAndViewModesAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/tabs_and_history.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
}

} // namespace
} // namespace vorna::ui::e2e
