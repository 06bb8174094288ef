// The thumbnail steps on the real program's window on Xvfb: a test video
// made by the run, played in its gallery tile, scrubbed to its middle,
// released and left, after which nothing of the preview runs.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

TEST_F(ScriptedExplorer, AVideoTilePlaysScrubsResumesAndFallsQuietAfterTheHover) {
    const ScenarioResult run = run_scenario(scenario_file("ui/script/scenarios/hover_preview.json"));
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 15u) << run.result_text;
    for (const core::json::JsonValue& step : steps) EXPECT_TRUE(step.find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(steps[4].find("detail")->as_string(), "칸 크기 200 저장 true");
    EXPECT_EQ(steps[8].find("detail")->as_string(), "막대 0.5 해제 false");
    EXPECT_TRUE(steps.back().find("detail")->as_string().starts_with("600ms 동안 조용함")) << run.result_text;
}

} // namespace
} // namespace vorna::ui::e2e
