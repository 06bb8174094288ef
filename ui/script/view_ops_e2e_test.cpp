// A scenario of the view's ops on the real program's window on Xvfb: it
// navigates, copies and pastes, lays out panes, changes the view and answers
// a sheet picked from a context menu; the result file and the disk tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ScriptedExplorer, ViewOpsCopyPasteLayOutAndAnswerASheetAsTheUserWould) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/navigate_copy_paste.json"));
    fs::create_directories(prepared.start / "a");
    fs::create_directories(prepared.start / "b");
    std::ofstream(prepared.start / "a" / "x.txt") << "copied";
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;

    const std::string root = prepared.start.string();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"require_isolated", "시작 때 격리 확인됨"},
        {"navigate", root + "/a"},
        {"select", "x.txt"},
        {"command", "copy"},
        {"navigate", root + "/b"},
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

    EXPECT_EQ(read_text(prepared.start / "b" / "x.txt"), "copied");
    EXPECT_EQ(read_text(prepared.start / "a" / "x.txt"), "copied");
    EXPECT_TRUE(fs::is_directory(prepared.start / "b" / "made"));
}

} // namespace
} // namespace vorna::ui::e2e
