// Scenarios that build their test folders on the real program's window on
// Xvfb: the folders, files, tone, picture, link and permission bits land on
// disk inside the run's root, and a write outside the root fails the run
// with nothing written there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kelv/testing/png_reader.h"
#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

std::string disk_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string step_detail(const core::json::JsonValue& record) {
    return record.find("detail")->as_string();
}

TEST_F(ScriptedExplorer, AnIsolatedRunBuildsItsFoldersAndFilesOnDisk) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/fixture_ops.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 12u) << run.result_text;
    EXPECT_EQ(step_detail(steps[5]), (prepared.start / "tone.wav").string() + " 44 bytes");
    EXPECT_EQ(step_detail(steps[9]), "링크 가능");
    EXPECT_EQ(step_detail(steps[10]), "권한 지원");

    const fs::path& root = prepared.start;
    EXPECT_TRUE(fs::is_directory(root / "docs/deep/er"));
    EXPECT_EQ(disk_text(root / "docs/a.txt"), "alpha");
    EXPECT_EQ(disk_text(root / "docs/deep/b.txt"), "beta");
    EXPECT_TRUE(fs::is_regular_file(root / "empty.txt"));
    EXPECT_EQ(fs::file_size(root / "empty.txt"), 0u);
    EXPECT_EQ(fs::file_size(root / "tone.wav"), 44u);
    const std::optional<kelv::Picture> picture = kelv::read_png(root / "picture.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(fs::read_symlink(root / "docs/to-a"), "a.txt");
    struct stat info {};
    ASSERT_EQ(::stat((root / "docs/a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The probe's link is gone again.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        names.push_back(entry.path().filename());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"docs", "empty.txt", "picture.png", "tone.wav"}));
}

TEST_F(ScriptedExplorer, AWriteOutsideTheRootFailsTheRunAndWritesNothing) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/fixture_outside.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 1) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_FALSE(run.result->find("ok")->as_bool());
    const core::json::JsonArray& steps = run.result->find("steps")->as_array();
    ASSERT_EQ(steps.size(), 3u) << run.result_text;
    EXPECT_TRUE(steps[1].find("ok")->as_bool());
    EXPECT_FALSE(steps[2].find("ok")->as_bool());
    const fs::path outside = prepared.start.string() + "-outside.txt";
    EXPECT_EQ(step_detail(steps[2]), outside.string() + "은(는) 시나리오 폴더 밖입니다");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_EQ(disk_text(prepared.start / "inside.txt"), "in");
    EXPECT_FALSE(fs::exists(prepared.start / "after.txt"));
}

} // namespace
} // namespace vorna::ui::e2e
