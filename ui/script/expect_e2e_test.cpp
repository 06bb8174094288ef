// An "expect" scenario on the real program's window on Xvfb: each step's
// checks answer from the live window, a failed step with "continue" lets the
// run go on, and the checks change nothing on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

struct ExpectedStep {
    bool ok;
    std::string detail; // "$ROOT" stands for the start folder
};

TEST_F(ScriptedExplorer, ExpectStepsCheckTheLiveWindow) {
    // Not isolated: an isolated run starts in an empty folder, and no step makes files yet.
    const PreparedScenario prepared{scenario_file("ui/script/scenarios/expect_checks.json"), temp / "expect-start",
                                    temp / "expect-result.json", temp / "expect-data"};
    std::filesystem::create_directories(prepared.start / "a");
    std::filesystem::create_directories(prepared.start / "b");
    std::ofstream(prepared.start / "a" / "x.txt") << "hello\n";
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_TRUE(run.result) << run.result_text;

    const std::string root = prepared.start.string();
    const std::string uniq = prepared.start.filename().string();
    const std::vector<ExpectedStep> expected = {
        {true, "exists $ROOT/a/x.txt, file_text $ROOT/a/x.txt, location $ROOT, tab_locations [\"" + uniq +
                   "\"], list_names [\"a\", \"b\"]"},
        {true, "layout single, panes 1, focused_pane 0, view_mode details, columns [\"name\", \"modified\", \"kind\", "
               "\"size\"]"},
        {true, "lang en, screen_text [\"a\", \"b\", \"Name\", \"2 items\"] absent [], screen_text_no_hangul"},
        {true, "dialog none, menu_open false, can_undo false"},
        {false, "있으면 안 됨: $ROOT/a/x.txt"},
        {false, "$ROOT/a 태그 []에 [\"red\"] 없음"},
        {false, "보기 방식 details != icons"},
    };
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), expected.size()) << run.result_text;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        std::string detail = expected[at].detail;
        for (auto place = detail.find("$ROOT"); place != std::string::npos; place = detail.find("$ROOT", place)) {
            detail.replace(place, 5, root);
        }
        EXPECT_EQ(steps[at].find("ok")->as_bool(), expected[at].ok) << at;
        EXPECT_EQ(steps[at].find("detail")->as_string(), detail) << at;
    }
    EXPECT_EQ(read_text(prepared.start / "a" / "x.txt"), "hello\n");
}

} // namespace
} // namespace vorna::ui::e2e
