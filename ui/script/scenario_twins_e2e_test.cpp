// Keyboard-and-pointer end-to-end cases written again as scenarios on the
// real program on Xvfb, so that both roads are known to reach the same
// state: the sheets' New Folder, Rename and a paste onto a taken name whose
// conflict sheet keeps both; Make Alias picked from a file's menu; Move to
// Trash from the menu of a selection of three; the chrome's tabs, history and
// view modes; the search field's filter, the Tags column, Copy Path, the
// shortcut table's actions, the listing's first frame and About. The
// scenarios' checks and then the disk, the clipboard and the frames tell;
// where the test must look while the program runs, the scenario leaves a
// mark file and waits for the test's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ScriptedExplorer, NewFolderRenameAndAConflictKeptBothAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/sheets_by_steps.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;

    const fs::path& root = prepared.start;
    EXPECT_TRUE(fs::is_directory(root / "Quarterly"));
    EXPECT_FALSE(fs::exists(root / "Reports"));
    EXPECT_EQ(read_text(root / "inner" / "a (2).txt"), "outer");
    EXPECT_EQ(read_text(root / "inner" / "a.txt"), "inner");
    EXPECT_EQ(read_text(root / "a.txt"), "outer") << "copied, not moved";
}

TEST_F(ScriptedExplorer, MakeAliasPickedFromAFilesMenuAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/context_menu_by_steps.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    EXPECT_EQ(fs::read_symlink(prepared.start / "note.txt alias"), prepared.start / "note.txt");
}

TEST_F(ScriptedExplorer, MoveToTrashFromTheMenuOfASelectionOfThreeAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/selection_menu.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_FALSE(fs::exists(prepared.start / name)) << name;
    EXPECT_TRUE(fs::exists(prepared.start / "note.txt")) << "only the selection goes";
}

TEST_F(ScriptedExplorer, TabsHistoryAndViewModesAsAScenario) {
    const PreparedScenario prepared = prepare_scenario(scenario_file("ui/script/scenarios/tabs_and_history.json"));
    RunningChild program = start_scenario(prepared);
    const ScenarioResult run = finish_scenario(program, prepared.result);
    EXPECT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result) << run.result_text;
    EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
}

class ScenarioTwins : public ScriptedExplorer {
protected:
    // Runs the scenario; once it has written `mark` into its start folder,
    // `look` runs, and the scenario goes on when `answer` is there.
    ScenarioResult run_with_look(std::string_view scenario, std::string_view mark, std::string_view answer,
                                 const std::function<void(const PreparedScenario&, pid_t)>& look,
                                 const std::function<void(const PreparedScenario&)>& before = {}) {
        const PreparedScenario prepared = prepare_scenario(scenario_file(scenario));
        if (before) before(prepared);
        RunningChild program = start_scenario(prepared);
        const bool marked = eventually([&] { return fs::exists(prepared.start / mark); });
        EXPECT_TRUE(marked) << output();
        if (marked) look(prepared, program.pid());
        std::ofstream(prepared.start / answer) << "1";
        ScenarioResult run = finish_scenario(program, prepared.result);
        EXPECT_EQ(run.status, 0) << run.output << run.result_text;
        EXPECT_TRUE(run.result && run.result->find("ok")->as_bool()) << run.result_text;
        return run;
    }
    void expect_ok(std::string_view scenario) {
        const ScenarioResult run = run_scenario(scenario_file(scenario));
        EXPECT_EQ(run.status, 0) << run.output << run.result_text;
        ASSERT_TRUE(run.result) << run.result_text;
        EXPECT_TRUE(run.result->find("ok")->as_bool()) << run.result_text;
    }
};

TEST_F(ScenarioTwins, TheSearchFieldFiltersTheFolderAndClearingListsItAgain) {
    expect_ok("ui/script/scenarios/search_field_filter.json");
}

// The Tags column of an untagged file; a tag given through the sheet stays
// with the pointer-driven case: scenarios type only into name dialogs, and
// their data folder (the tag store) must start empty.
TEST_F(ScenarioTwins, TheTagsColumnIsShownFromTheColumnsMenu) {
    run_with_look("ui/script/scenarios/tags_column.json", "shown.mark", "looked.mark", [&](const PreparedScenario&, pid_t) {
        EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id.starts_with("row-tags:"); })) << output();
    });
}

TEST_F(ScenarioTwins, EveryShortcutActionOfTheTableDoesItsJob) {
    expect_ok("ui/script/scenarios/shortcut_actions.json");
}

TEST_F(ScenarioTwins, CopyPathPutsTheFilesPathOnTheClipboardAsText) {
    std::string copied;
    run_with_look("ui/script/scenarios/copy_path.json", "copied.mark", "read.mark", [&](const PreparedScenario& run, pid_t) {
        EXPECT_TRUE(eventually([&] {
            copied = run_child({"xclip", "-o", "-selection", "clipboard"},
                               {.extra_environment = {"DISPLAY=" + server->display()}})
                         .out;
            return copied == (run.start / "note.txt").string();
        })) << copied;
    });
}

// Nothing is saved before a scenario (its data folder must start empty), so
// the listing has its default four columns, wider than the pane.
TEST_F(ScenarioTwins, TheListingsFirstFrameHasItsHeaderLineToThePanesEdge) {
    run_with_look("ui/script/scenarios/listing_first_frame.json", "shown.mark", "grabbed.mark", [&](const PreparedScenario&, pid_t pid) {
        const std::optional<DumpNode> header = find_node([](const DumpNode& n) { return n.element_id == "table-header"; });
        ASSERT_TRUE(header) << output();
        const std::optional<std::uint32_t> window = window_of(pid);
        ASSERT_TRUE(window);
        auto image = vorna::testing::grab_window(server->display(), *window);
        ASSERT_TRUE(image) << image.error();
        screenshot(*window, "twin-first-frame.png");
        // The panes end where the Info panel begins; a wider table is cut off there.
        const std::optional<DumpNode> panel = find_node([](const DumpNode& n) { return n.element_id == "inspector"; });
        ASSERT_TRUE(panel) << "a new window shows the Info panel";
        const int right = static_cast<int>(std::min(header->x + header->width, panel->x));
        const int line = static_cast<int>(header->y + header->height) - 1;
        ASSERT_GT(image->width, right - 1);
        EXPECT_EQ(image->rgb(right - 4, line), image->rgb(static_cast<int>(header->x) + 200, line))
            << "the header's line reaches the pane's right edge";
        EXPECT_NE(image->rgb(right - 4, line), image->rgb(right - 4, line - 6));
    });
}

TEST_F(ScenarioTwins, AboutOpensAndClosesAndTheRunEndsTheProgram) {
    run_with_look("ui/script/scenarios/about_and_quit.json", "about.mark", "grabbed.mark", [&](const PreparedScenario&, pid_t) {
        EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "about-close"; })) << output();
    });
}

} // namespace
} // namespace vorna::ui::e2e
