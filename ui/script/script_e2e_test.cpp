// Scenarios driving the real program's window on Xvfb: the exact result
// file, the exit status, a window closed mid-run, refused start folders and
// a result path that someone turned into a link during the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

const std::string refused_start = "VORNA_UI_SCRIPT: 시작 폴더가 홈이나 최상위입니다. 시험용 빈 폴더를 인자로 주십시오\n";

std::string with_root_placeholder(std::string text, const std::string& root) {
    for (auto at = text.find(root); at != std::string::npos; at = text.find(root, at)) text.replace(at, root.size(), "$ROOT");
    return text;
}

bool is_access_text(const std::string& text) {
    return text == "entity released" || text == "entity has no current window";
}

std::string detail_of(const core::json::JsonValue& record) { return record.find("detail")->as_string(); }

TEST_F(ScriptedExplorer, AScenarioDrivesTheWindowAndWritesAnExactResult) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/steps_and_filters.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_EQ(run.result->find("root")->as_string(), prepared.start.string());
    EXPECT_EQ(with_root_placeholder(run.result_text, prepared.start.string()),
              read_text(scenario_file("ui/script/scenarios/steps_and_filters.result.json")));
}

TEST_F(ScriptedExplorer, APassingRunExitsWithZero) {
    const ScenarioResult run = run_scenario(scenario_file("ui/script/scenarios/passing.json"));
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool());
    EXPECT_EQ(run.result->find("steps")->as_array().size(), 3u);
}

TEST_F(ScriptedExplorer, ClosingTheWindowMidRunFailsTheLaterStepsWithTheAccessTexts) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/until_closed.json"));
    RunningChild program = start_scenario(prepared);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_EQ(run.result->find("trash_cleaned")->as_unsigned(), 0u);
    // Until the close the steps find no dialog; from the close on every step
    // finds no view. A close during the pause before the first step fails
    // that step, which ends the run.
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    std::size_t first_closed = 0;
    while (first_closed < steps.size() &&
           (steps[first_closed].find("ok")->as_bool() || detail_of(steps[first_closed]) == "입력칸이 없습니다")) {
        ++first_closed;
    }
    ASSERT_LT(first_closed, steps.size()) << run.result_text;
    EXPECT_EQ(steps.size(), first_closed == 0 ? 1u : 27u) << run.result_text;
    for (std::size_t at = first_closed; at < steps.size(); ++at) {
        EXPECT_TRUE(is_access_text(detail_of(steps[at]))) << at << ": " << detail_of(steps[at]);
        EXPECT_FALSE(steps[at].find("ok")->as_bool());
    }
}

TEST_F(ScriptedExplorer, ANonIsolatedRunReplacesALinkPlantedAtItsResultPathNotItsTarget) {
    const fs::path result = temp / "result.json";
    const fs::path target = temp / "target.txt";
    std::ofstream(target) << "precious";
    std::ofstream(result) << "stale";
    RunningChild program = launch({start.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/until_closed.json").string(),
                                                     "VORNA_UI_RESULT=" + result.string()});
    // The stale result goes as the window opens; the link comes while the steps run.
    ASSERT_TRUE(eventually([&] { return !fs::exists(fs::symlink_status(result)); })) << output();
    fs::create_symlink(target, result);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    const ScenarioResult run = finish_scenario(program, result);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(read_text(target), "precious");
    EXPECT_FALSE(fs::is_symlink(result));
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_FALSE(run.result->find("ok")->as_bool());
}

TEST_F(ScriptedExplorer, AnIsolatedRunWhoseResultPathWasTakenMeanwhileExitsWithTwo) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/until_closed.json"));
    RunningChild program = start_scenario(prepared);
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    std::ofstream(prepared.result) << "someone else's";
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.result_text, "someone else's");
    EXPECT_NE(run.output.find("결과 파일을 쓰지 못했습니다: " + prepared.result.string() + ": File exists (os error 17)\n"),
              std::string::npos)
        << run.output;
}

TEST_F(ScriptedExplorer, AScenarioThatIsNoJsonStillRunsToAResultWithItsLoadRecord) {
    const std::string bad = "{\"steps\": [{\"op\": \"sleep\"}]}\n{}";
    std::ofstream(temp / "bad.json") << bad;
    const fs::path result = temp / "bad-result.json";
    auto run = run_child({VORNA_EXPLORER_PATH, start.string()},
                         options({"VORNA_UI_SCRIPT=" + (temp / "bad.json").string(), "VORNA_UI_RESULT=" + result.string()}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string parser_text = core::json::parse_json_value(bad).error().text();
    EXPECT_EQ(read_text(result), "{\n  \"trash_cleaned\": 0,\n  \"ok\": false,\n  \"skipped_groups\": [],\n"
                                 "  \"os\": \"linux\",\n  \"arch\": \"x86_64\",\n  \"root\": \"" +
                                     start.string() +
                                     "\",\n  \"steps\": [\n    {\n      \"op\": \"load\",\n      \"ok\": false,\n"
                                     "      \"detail\": \"" +
                                     parser_text + "\"\n    }\n  ]\n}");
}

TEST_F(ScriptedExplorer, HomeTopLevelAndWhatIsNoFolderAreRefusedAsStartFolders) {
    const fs::path scenario = scenario_file("ui/script/scenarios/passing.json");
    fs::create_directory_symlink(temp / "home", temp / "home-link");
    const std::string expected_document = read_text(scenario_file("ui/script/testdata/load_failure.json"));
    // (A file given as the argument opens its folder, so it is no start folder here.)
    for (const fs::path& folder : {temp / "home-link", fs::path("/"), temp / "missing"}) {
        const fs::path result = temp / (folder.filename().string() + "-result.json");
        auto run = run_child({VORNA_EXPLORER_PATH, folder.string()},
                             options({"VORNA_UI_SCRIPT=" + scenario.string(), "VORNA_UI_RESULT=" + result.string()}));
        EXPECT_EQ(run.exit_code, 2) << folder;
        EXPECT_NE(run.err.find(refused_start), std::string::npos) << folder << ": " << run.err;
        EXPECT_EQ(read_text(result), expected_document) << folder;
    }
    // Without a result path nothing is written: only the status tells.
    const std::size_t entries_before = std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator());
    auto run = run_child({VORNA_EXPLORER_PATH, "/"}, options({"VORNA_UI_SCRIPT=" + scenario.string()}));
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), entries_before);
}

} // namespace
} // namespace vorna::ui::e2e
