// A scenario on the real program's window on Xvfb that moves files through
// the transfer queue (paused, one row cancelled, the rest run), stages an
// interrupted transfer and recovers it, and sends a file to the Trash and
// back; and a move from outside the run's folder that fails the run with
// nothing moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::string disk_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string detail_of(const core::json::JsonArray& steps, std::size_t index) {
    return steps[index].find("detail")->as_string();
}

TEST_F(ScriptedExplorer, FilesGoThroughTheQueueARecoveryFinishesAStagedCopyAndTheTrashGivesAFileBack) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/transfers_recovery_trash.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 27u) << run.result_text;
    EXPECT_EQ(detail_of(steps, 7), "3개");
    EXPECT_EQ(detail_of(steps, 14), "완료 1, 보류 0, 남은 원본 0, 확인 필요 0, 권한 실패 0, 거부 0");
    EXPECT_EQ(detail_of(steps, 21), "휴지통 1개");

    const fs::path& root = prepared.start;
    EXPECT_EQ(disk_text(root / "dest/one.txt"), "one") << "back from the Trash";
    EXPECT_EQ(disk_text(root / "dest/two.txt"), "two") << "the recovered copy";
    EXPECT_EQ(disk_text(root / "dest/three.txt"), "three");
    EXPECT_FALSE(fs::exists(root / "src/one.txt"));
    EXPECT_FALSE(fs::exists(root / "src/three.txt"));
    EXPECT_EQ(disk_text(root / "src/two.txt"), "two") << "the cancelled move left its original";
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "dest"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vorna-work-")) << entry.path();
}

// The files are on the clipboard for other programs while the run lasts; the
// tool that holds them ends with the program.
TEST_F(ScriptedExplorer, FilesPutOnTheSystemClipboardAsCutOrCopiedAreReadBack) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/system_clipboard.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 7u) << run.result_text;
    EXPECT_EQ(detail_of(steps, 3), "2개");
    const std::string a = (prepared.start / "a.txt").string();
    const std::string b = (prepared.start / "b.txt").string();
    EXPECT_EQ(detail_of(steps, 4), "clipboard_files [\"" + b + "\", \"" + a + "\"] cut=true");
    EXPECT_EQ(detail_of(steps, 6), "clipboard_files [\"" + a + "\"] cut=false");

    EXPECT_TRUE(eventually([&] {
        return run_child({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
                   .exit_code != 0;
    })) << "nothing holds the clipboard after the run";
}

TEST_F(ScriptedExplorer, AMoveFromOutsideTheRootFailsTheRunAndMovesNothing) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/transfers_outside.json"));
    const fs::path outside = prepared.start.string() + "-outside.txt";
    std::ofstream(outside) << "outside";
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 1) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 3u) << run.result_text;
    EXPECT_FALSE(steps[2].find("ok")->as_bool());
    EXPECT_EQ(detail_of(steps, 2), outside.string() + "은(는) 시나리오 폴더 밖입니다");
    EXPECT_EQ(disk_text(outside), "outside");
    EXPECT_FALSE(fs::exists(prepared.start / "outside.txt"));
    EXPECT_FALSE(fs::exists(prepared.start / "never.txt"));
}

} // namespace
} // namespace vorna::ui::e2e
