// The Trash, sidebar and transfer-queue cases of the real program on Xvfb,
// written as scenarios: a trashed item is put back, the sidebar's places
// and volumes are checked and the places opened, and a name conflict waits
// in the queue until the Transfer Queue sheet's answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

class PlaceScenarios : public ScriptedExplorer {
  protected:
    ScenarioResult run_case(const PreparedScenario& prepared) {
        RunningChild program = start_scenario(prepared);
        ScenarioResult run = finish_scenario(program, prepared.result);
        EXPECT_EQ(run.status, 0) << run.output << run.result_text;
        EXPECT_TRUE(run.result && run.result->find("ok")->as_bool()) << run.result_text;
        return run;
    }
    static std::string detail_of(const ScenarioResult& run, std::size_t index) {
        const core::json::JsonArray& steps = run.result->find("steps")->as_array();
        return index < steps.size() ? steps[index].find("detail")->as_string() : std::string();
    }
    static std::string disk_text(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(PlaceScenarios, ATaggedFileKeepsItsTagAndATrashedItemIsPutBack) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/trash_put_back.json"));
    const fs::path trash = temp / "home/.local/share/Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    std::ofstream(trash / "files/old.txt") << "from the trash";
    std::ofstream(trash / "info/old.txt.trashinfo")
        << "[Trash Info]\nPath=" << (prepared.start / "old.txt").string() << "\nDeletionDate=2026-01-02T03:04:05\n";
    const ScenarioResult run = run_case(prepared);
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_EQ(detail_of(run, 4), "휴지통 1개");
    EXPECT_EQ(detail_of(run, 13), "휴지통 0개");
    EXPECT_EQ(disk_text(prepared.start / "old.txt"), "from the trash");
    EXPECT_FALSE(fs::exists(trash / "info/old.txt.trashinfo"));
}

TEST_F(PlaceScenarios, TheSidebarShowsItsPlacesAndTheSystemVolumeCannotBeEjected) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/sidebar_places.json"));
    const ScenarioResult run = run_case(prepared);
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_EQ(detail_of(run, 3), "꺼낼 수 없는 위치입니다.");
}

TEST_F(PlaceScenarios, ANameConflictWaitsInTheQueueUntilTheSheetsAnswer) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/transfer_conflict.json"));
    const ScenarioResult run = run_case(prepared);
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_EQ(disk_text(prepared.start / "dest/note.txt"), "old");
    EXPECT_EQ(disk_text(prepared.start / "dest/note (2).txt"), "new");
    EXPECT_EQ(disk_text(prepared.start / "note.txt"), "new") << "a copy";
}

TEST_F(PlaceScenarios, ItemStepsColourMeasureTagPermitDownloadAndShelveOnTheRealWindow) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/item_steps.json"));
    const ScenarioResult run = run_case(prepared);
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(detail_of(run, 9).starts_with("sub 5바이트 완료=true ")) << run.result_text;
    EXPECT_EQ(disk_text(prepared.start / "sub/b.txt"), "b");
    EXPECT_EQ(fs::status(prepared.start / "b.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

} // namespace
} // namespace vorna::ui::e2e
