// The pointer, drag, idle, window and menu steps on the real program's
// window on Xvfb: the result file and the disk tell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::pair<bool, std::string>> step_outcomes(const ScenarioResult& run) {
    std::vector<std::pair<bool, std::string>> outcomes;
    if (!run.result) return outcomes;
    for (const core::json::JsonValue& step : run.result->find("steps")->as_array()) {
        outcomes.emplace_back(step.find("ok")->as_bool(), step.find("detail")->as_string());
    }
    return outcomes;
}

TEST_F(ScriptedExplorer, ARowDraggedOntoAFolderMovesAndTheBigFolderThenStaysIdle) {
    const fs::path root = temp / "root";
    fs::create_directories(root / "dest");
    std::ofstream(root / "a.txt") << "dragged";
    for (int n = 0; n < 10'000; ++n)
        std::ofstream(root / fmt::format("f{:05}.txt", n));
    const fs::path result = temp / "result.json";
    RunningChild program =
        launch({root.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/drag_and_idle.json").string(),
                                 "VORNA_UI_RESULT=" + result.string(), "VORNA_DATA_DIR=" + (temp / "data").string()});
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const auto steps = step_outcomes(run);
    ASSERT_EQ(steps.size(), 5u) << run.result_text;
    EXPECT_EQ(steps[1].second, "a.txt 행 마우스 이동 뒤 다시 그린 횟수 0");
    EXPECT_EQ(steps[2].second, "끌기 시작: a.txt 행; 끌어 내기 요청: 없음");
    EXPECT_TRUE(steps[4].second.starts_with("초점 true, 3000ms 동안 다시 그린 횟수 ")) << steps[4].second;

    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_EQ(read_text(root / "dest" / "a.txt"), "dragged");
}

TEST_F(ScriptedExplorer, WindowAndMenuStepsLookAtTheApplication) {
    const fs::path root = temp / "root";
    fs::create_directories(root);
    const fs::path result = temp / "result.json";
    RunningChild program = launch(
        {root.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/windows_and_menus.json").string(),
                          "VORNA_UI_RESULT=" + result.string(), "VORNA_DATA_DIR=" + (temp / "data").string()});
    const ScenarioResult run = finish_scenario(program, result);
    // The run ends at its one failing step, the last: frames are never read here.
    EXPECT_EQ(run.status, 1) << run.output << run.result_text;
    const auto steps = step_outcomes(run);
    ASSERT_EQ(steps.size(), 9u) << run.result_text;
    for (std::size_t at = 0; at + 1 < steps.size(); ++at)
        EXPECT_TRUE(steps[at].first) << at << ": " << steps[at].second;
    EXPECT_TRUE(steps[1].second.starts_with("Some((\"")) << steps[1].second;
    EXPECT_EQ(steps[3].second, "None");
    EXPECT_TRUE(steps[4].second.starts_with("About Vorna | ")) << steps[4].second;
    EXPECT_EQ(steps[5].second, "설정 열기 요청 0회");
    EXPECT_EQ(steps[7].second, "앞으로") << "the new window was raised";
    EXPECT_EQ(steps[8], std::pair(false, std::string("창 프레임을 읽을 수 없습니다")));
}

} // namespace
} // namespace vorna::ui::e2e
