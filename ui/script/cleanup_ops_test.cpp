// The Clean Up Caches steps and the "cleanup" checks on a real window over
// project folders made by "mkdir", beside caches the test made by hand
// (which the steps must never touch), with a folder Trash and a private home.
#include "ui/script/cleanup_ops.h"

#include <gtest/gtest.h>

#include "core/stores/kept_paths.h"
#include "testing/folder_trash.h"
#include "ui/script/script_trash.h"
#include "ui/script/timed_step_testing.h"
#include "ui/sheets/cleanup_sheet.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class CleanupSteps : public script_testing::TimedStepTest {
  protected:
    fs::path trash = temp.make_folder("trash");
    ui::testing::ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ui::testing::ScopedEnv data{"VORNA_DATA_DIR", (temp / "data").string()};

    void SetUp() override {
        // A cache of the home folder, made by hand: found, never the run's.
        temp.write_file("home/.npm/_cacache/index", "i");
        h.services.trash = std::make_shared<vorna::testing::FolderTrash>(trash.string());
        open();
    }
    std::string path(std::string_view relative) const { return root + "/" + std::string(relative); }
    // A project with both caches, made by the run's steps.
    void make_project() {
        for (std::string_view step : {R"({"op": "mkdir", "path": "$ROOT/proj/node_modules"})",
                                      R"({"op": "mkdir", "path": "$ROOT/proj/target"})",
                                      R"({"op": "write_file", "path": "$ROOT/proj/package.json", "text": "{}"})",
                                      R"({"op": "write_file", "path": "$ROOT/proj/Cargo.toml", "text": "[package]"})"}) {
            ASSERT_TRUE(run(step).ok()) << step;
        }
    }
    void open_in(std::string_view folder) {
        ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/)" + std::string(folder) + R"("})").ok());
        ASSERT_EQ(run(R"({"op": "cleanup_open"})"), StepOutcome::done());
    }
    const core::CleanupModel& model() { return open_cleanup_session(read())->model; }
};

TEST_F(CleanupSteps, WithoutTheSheetEveryStepAndCheckIsRefusedAndOnlyARunsFolderOpensIt) {
    EXPECT_EQ(run(R"({"op": "cleanup_open"})"),
              StepOutcome::failed(root + "은(는) 시나리오가 mkdir로 만든 폴더가 아니라 정리를 열 수 없습니다"))
        << "the test made the root folder, not the run";
    const struct {
        std::string_view step;
        StepOutcome outcome;
    } closed[] = {
        {R"({"op": "cleanup_select", "name": "target"})", StepOutcome::failed("정리 시트가 열려 있지 않습니다")},
        {R"({"op": "cleanup_select"})", StepOutcome::failed("name이 없습니다")},
        {R"({"op": "cleanup_keep"})", StepOutcome::failed("정리 시트가 열려 있지 않습니다")},
        {R"({"op": "cleanup_trash"})", StepOutcome::failed("정리 시트가 열려 있지 않습니다")},
        {R"({"op": "wait_cleanup"})", StepOutcome::failed("정리 시트가 열려 있지 않습니다")},
        {R"({"op": "expect", "cleanup": {"open": false}})", StepOutcome::done("cleanup.open false")},
        {R"({"op": "expect", "cleanup": {"open": true}})", StepOutcome::failed("정리 시트 열림 false != true")},
        {R"({"op": "expect", "cleanup": {"scanned": 1}})", StepOutcome::failed("정리 시트가 열려 있지 않습니다")},
    };
    for (const auto& c : closed) EXPECT_EQ(run_timed(c.step), c.outcome) << c.step;

    // Opened in a folder the run made, while its scan has not finished.
    make_project();
    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/proj"})").ok());
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_EQ(expect(R"("cleanup": {"open": true, "scanned": false})"),
              StepOutcome::done("cleanup.open true, cleanup.scanned false"));
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_EQ(expect(R"("cleanup": {"candidates": []})"), StepOutcome::failed("후보 찾기가 끝나지 않았습니다"));
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "target"})"), StepOutcome::failed("후보 찾기가 끝나지 않았습니다"));
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_EQ(run_timed(R"({"op": "wait_cleanup"})"), StepOutcome::done("100ms"));
    EXPECT_EQ(run_timed(R"({"op": "wait_cleanup"})"), StepOutcome::done("0ms"));
}

TEST_F(CleanupSteps, TheRunsCachesAreChosenAndMovedToTheTrashInTwoPresses) {
    make_project();
    open_in("proj");
    EXPECT_EQ(run_timed(R"({"op": "wait_cleanup"})"), StepOutcome::done("0ms"));
    EXPECT_EQ(expect(R"("cleanup": {"scanned": true, "candidates": ["target", "node_modules"], "selected": 0,
                                    "confirming": false, "trash_enabled": false, "keep_enabled": false,
                                    "trash_label": "Move Selection to Trash", "message_contains": ""})"),
              StepOutcome::done("cleanup.scanned true, cleanup.candidates [\"node_modules\", \"target\"], "
                                "cleanup.selected 0, cleanup.confirming false, cleanup.trash_enabled false, "
                                "cleanup.keep_enabled false, cleanup.trash_label Move Selection to Trash, "
                                "cleanup.message_contains "))
        << "the home's cache is found but is not the run's";
    EXPECT_EQ(expect(R"("cleanup": {"candidates": ["_cacache", "node_modules", "target"]})"),
              StepOutcome::failed("정리 후보 [\"node_modules\", \"target\"] != [\"_cacache\", \"node_modules\", \"target\"]"));
    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "_cacache"})"),
              StepOutcome::failed("_cacache 후보는 시나리오가 만든 폴더가 아니라 고를 수 없습니다"));
    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "Target"})"), StepOutcome::failed("정리 후보에 Target이(가) 없습니다"));

    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "node_modules"})"), StepOutcome::done("node_modules"));
    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "node_modules"})"), StepOutcome::done("node_modules"))
        << "choosing again keeps it chosen";
    EXPECT_EQ(expect(R"("cleanup": {"selected": 1, "trash_enabled": true, "keep_enabled": true})"),
              StepOutcome::done("cleanup.selected 1, cleanup.trash_enabled true, cleanup.keep_enabled true"));
    EXPECT_EQ(expect(R"("cleanup": {"selected": 2})"), StepOutcome::failed("고른 항목 1개 != 2개"));

    EXPECT_EQ(run(R"({"op": "cleanup_trash"})"), StepOutcome::done()) << "the first press asks";
    EXPECT_EQ(expect(R"("cleanup": {"confirming": true, "trash_label": "Move to Trash"})"),
              StepOutcome::done("cleanup.confirming true, cleanup.trash_label Move to Trash"));
    EXPECT_EQ(expect(R"("cleanup": {"trash_label": "Move Selection to Trash"})"),
              StepOutcome::failed("휴지통 단추 문구 Move to Trash != Move Selection to Trash"));
    EXPECT_TRUE(fs::is_directory(path("proj/node_modules")));

    EXPECT_EQ(run(R"({"op": "cleanup_trash"})"),
              StepOutcome::done("휴지통으로 보냄 [\"" + path("proj/node_modules") + "\"]"));
    EXPECT_EQ(expect(R"("cleanup": {"open": false})"), StepOutcome::done("cleanup.open false"));
    EXPECT_FALSE(fs::exists(path("proj/node_modules")));
    EXPECT_TRUE(fs::is_directory(path("proj/target")));
    EXPECT_TRUE(fs::is_directory(trash / "1-node_modules"));
    EXPECT_EQ(read().script_run->script_trashed_paths, std::vector<std::string>{path("proj/node_modules")})
        << "for the run's end to delete from the Trash";
}

TEST_F(CleanupSteps, ACacheTheRunDidNotMakeIsNeverChosenKeptOrMoved) {
    ASSERT_TRUE(run(R"({"op": "mkdir", "path": "$ROOT/hand"})").ok());
    temp.write_file("root/hand/package.json", "{}");
    temp.write_file("root/hand/node_modules/x.js", "x");
    open_in("hand");
    EXPECT_EQ(run(R"({"op": "cleanup_select", "name": "node_modules"})"),
              StepOutcome::failed("node_modules 후보는 시나리오가 만든 폴더가 아니라 고를 수 없습니다"));
    EXPECT_EQ(expect(R"("cleanup": {"candidates": []})"), StepOutcome::done("cleanup.candidates []"));

    // Chosen in the sheet by other means, it still fences both actions off.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        CleanupSession& session = *open_cleanup_session(v);
        for (const core::CleanupCandidate& candidate : *session.model.scan_result) {
            if (candidate.name == "node_modules") choose_cleanup_candidate(session, candidate);
        }
    });
    const StepOutcome refused =
        StepOutcome::failed(path("hand/node_modules") + "은(는) 시나리오가 만든 항목이 아니라 정리할 수 없습니다");
    EXPECT_EQ(run(R"({"op": "cleanup_trash"})"), refused);
    EXPECT_EQ(run(R"({"op": "cleanup_trash"})"), refused);
    EXPECT_FALSE(model().armed);
    EXPECT_EQ(run(R"({"op": "cleanup_keep"})"), refused);
    EXPECT_TRUE(fs::is_directory(path("hand/node_modules")));
    EXPECT_FALSE(fs::exists(temp / "data/explorer/cleanup-kept.json"));
    EXPECT_TRUE(read().script_run->script_trashed_paths.empty());
}

TEST_F(CleanupSteps, KeepingNeedsAThrowAwayDataFolderAndWritesTheKeepList) {
    make_project();
    open_in("proj");
    ASSERT_EQ(run(R"({"op": "cleanup_select", "name": "target"})"), StepOutcome::done("target"));
    {
        ui::testing::ScopedEnv unset{"VORNA_DATA_DIR", std::nullopt};
        EXPECT_EQ(run(R"({"op": "cleanup_keep"})"),
                  StepOutcome::failed("cleanup_keep을 거부합니다: VORNA_DATA_DIR가 비어 있습니다"));
    }
    EXPECT_EQ(run(R"({"op": "cleanup_keep"})"), StepOutcome::done());
    EXPECT_EQ(core::load_kept_paths(temp / "data/explorer/cleanup-kept.json"),
              std::vector<std::string>{path("proj/target")});
    EXPECT_EQ(expect(R"("cleanup": {"candidates": ["node_modules"], "selected": 0})"),
              StepOutcome::done("cleanup.candidates [\"node_modules\"], cleanup.selected 0"));
    EXPECT_TRUE(fs::is_directory(path("proj/target"))) << "kept, not moved";
}

} // namespace
} // namespace vorna::ui
