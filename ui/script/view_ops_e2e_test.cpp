// A scenario of the view's ops on the real program's window on Xvfb: it
// navigates, copies and pastes, lays out panes, changes the view and answers
// a sheet picked from a context menu; the result file and the disk tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/workspace/saved_workspaces.h"
#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ScriptedExplorer, ViewOpsCopyPasteLayOutAndAnswerASheetAsTheUserWould) {
    // An isolated run wants an empty start folder; this one starts among its fixtures.
    const fs::path root = temp / "root";
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    std::ofstream(root / "a" / "x.txt") << "copied";
    const fs::path result = temp / "result.json";
    RunningChild program = launch(
        {root.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/navigate_copy_paste.json").string(),
                          "VORNA_UI_RESULT=" + result.string(), "VORNA_DATA_DIR=" + (temp / "data").string()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"navigate", root.string() + "/a"},
        {"select", "x.txt"},
        {"command", "copy"},
        {"navigate", root.string() + "/b"},
        {"command", "paste"},
        {"layout", "columns2"},
        {"focus_pane", "1"},
        {"set_mode", "icons"},
        {"lang", "en"},
        {"open_menu", "background"},
        {"pick_menu", "New Folder"},
        {"dialog_text", "made"},
        {"confirm", ""},
        {"expect_windows", "windows 1"},
    };
    std::vector<std::pair<std::string, std::string>> steps;
    for (const core::json::JsonValue& step : run.result->find("steps")->as_array()) {
        EXPECT_TRUE(step.find("ok")->as_bool()) << run.result_text;
        const std::string op = step.find("op")->as_string();
        if (op != "reload") steps.emplace_back(op, step.find("detail")->as_string());
    }
    EXPECT_EQ(steps, expected);

    EXPECT_EQ(read_text(root / "b" / "x.txt"), "copied");
    EXPECT_EQ(read_text(root / "a" / "x.txt"), "copied");
    EXPECT_TRUE(fs::is_directory(root / "b" / "made"));
}

TEST_F(ScriptedExplorer, ViewAndSessionOpsRunOnTheRealWindow) {
    const fs::path root = temp / "root";
    fs::create_directories(root / "sub");
    std::ofstream(root / "sub" / "inner.txt") << "inner";
    const fs::path result = temp / "result.json";
    RunningChild program = launch(
        {root.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/view_and_session_ops.json").string(),
                          "VORNA_UI_RESULT=" + result.string(), "VORNA_DATA_DIR=" + (temp / "data").string()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    EXPECT_EQ(steps.size(), 28u) << run.result_text;
    for (const core::json::JsonValue& step : steps)
        EXPECT_TRUE(step.find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(steps[1].find("detail")->as_string(), "sub");
    EXPECT_EQ(steps[8].find("detail")->as_string(), "name 2400");
    EXPECT_EQ(steps.back().find("detail")->as_string(), "windows 1");
    // Saved by the sheet, then removed by name.
    const auto saved = core::load_saved_workspaces(core::saved_workspaces_path(temp / "data"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->items.empty());
    EXPECT_EQ(saved->next_id, 1u);
}

} // namespace
} // namespace vorna::ui::e2e
