// A scenario downloads the semantic search models from a loopback server
// into its own data folder, proves the text model with one embedding and
// checks the card and the offer afterwards.
#include <gtest/gtest.h>

#include "testing/scripted_explorer.h"
#include "testing/served_models.h"

namespace vorna::ui::e2e {
namespace {

TEST_F(ScriptedExplorer, AScenarioProvisionsTheModelsAndProvesThemWithAnEmbedding) {
    const vorna::testing::ServedModels served;
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/semantic_provision.json"));
    RunningChild program = start_scenario(prepared, served.environment());
    const ScenarioResult run = finish_scenario(program, prepared.result);
    ASSERT_EQ(run.status, 0) << run.result_text << run.output;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_NE(run.result_text.find("임베딩 256차원"), std::string::npos) << run.result_text;
    for (const std::string& name : served.names)
        EXPECT_TRUE(std::filesystem::is_regular_file(prepared.data / "explorer/content-search" / name)) << name;
}

} // namespace
} // namespace vorna::ui::e2e
