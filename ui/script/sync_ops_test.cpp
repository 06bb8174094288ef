// The Compare and Sync Folders steps and the "sync" checks on a real window
// over two real folders: what each step refuses and when, the direction
// names, the conflict option, a compare and a sync run through, and what the
// checks read of the sheet while its work runs and after.
#include "ui/script/sync_ops.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/fs/work_folder.h"
#include "ui/explorer/folder_sync_tasks.h"
#include "ui/script/timed_step_testing.h"
#include "ui/sheets/compare_sync_sheet.h"

namespace vorna::ui {
namespace {

class SyncSteps : public script_testing::TimedStepTest {
  protected:
    std::string left_folder = root + "/left_folder";
    std::string right_folder = temp.make_folder("right_folder").string();

    void SetUp() override {
        // Differences: a.txt (left_folder only), c.txt (differs), r.txt (right_folder only).
        temp.write_file("root/left_folder/a.txt", "a");
        temp.write_file("root/left_folder/same.txt", "same");
        temp.write_file("root/left_folder/c.txt", "left_folder");
        temp.write_file("right_folder/same.txt", "same");
        temp.write_file("right_folder/c.txt", "right_folder side");
        temp.write_file("right_folder/r.txt", "r");
        view = open_at(left_folder);
    }
    StepOutcome open_and_compare() {
        EXPECT_EQ(run(R"({"op": "sync_open"})"), StepOutcome::done());
        EXPECT_EQ(run(R"({"op": "dialog_text", "text": ")" + right_folder + R"("})"), StepOutcome::done(right_folder));
        return run(R"({"op": "sync_compare"})");
    }
    // Starts the comparison without letting its background work run.
    void start_compare_unfinished() {
        view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { start_folder_compare(v, cx); });
    }
};

TEST_F(SyncSteps, EveryStepAndCheckNeedsTheOpenSheetButAnUnknownModeFailsFirst) {
    const struct {
        std::string_view step;
        StepOutcome outcome;
    } closed[] = {
        {R"({"op": "sync_mode", "mode": "both"})", StepOutcome::failed("모르는 방향 both")},
        {R"({"op": "sync_mode"})", StepOutcome::failed("mode가 없습니다")},
        {R"({"op": "sync_mode", "mode": "left_to_right"})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "sync_compare"})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "sync_apply"})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "sync_copy_conflicts"})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "wait_sync"})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "expect", "sync": {"open": false}})", StepOutcome::done("sync.open false")},
        {R"({"op": "expect", "sync": {"open": true}})", StepOutcome::failed("동기화 시트 열림 false != true")},
        // Presence alone asks for the sheet, whatever the value.
        {R"({"op": "expect", "sync": {"busy": "x"}})", StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "expect", "sync": {"open": false, "differences": "5"}})",
         StepOutcome::failed("동기화 시트가 열려 있지 않습니다")},
        {R"({"op": "expect", "sync": true})", StepOutcome::failed("확인할 조건이 없습니다")},
    };
    for (const auto& c : closed) EXPECT_EQ(run(c.step), c.outcome) << c.step;

    ASSERT_EQ(run(R"({"op": "sync_open"})"), StepOutcome::done());
    EXPECT_EQ(run(R"({"op": "sync_apply"})"), StepOutcome::failed("비교 결과가 없습니다(먼저 sync_compare)"));
    EXPECT_EQ(expect(R"("sync": {"open": true, "compared": false, "planned": 0, "excluded_label": "",
                                 "message_contains": "", "busy": false, "mode": "left_to_right"})"),
              StepOutcome::done("sync.open true, sync.compared false, sync.planned 0, sync.mode left_to_right, "
                                "sync.excluded_label , sync.message_contains , sync.busy false"));
    EXPECT_EQ(expect(R"("sync": {"differences": 0})"), StepOutcome::failed("비교 결과가 없습니다"));
    EXPECT_EQ(expect(R"("sync": {"differences": "5"})"), StepOutcome::failed("확인할 조건이 없습니다"))
        << "a count written as a string checks nothing";
    // Comparing with an empty right_folder folder only asks for one.
    EXPECT_EQ(run(R"({"op": "sync_compare"})"), StepOutcome::done());
    EXPECT_EQ(expect(R"("sync": {"message_contains": "folder path"})"),
              StepOutcome::done("sync.message_contains folder path"));
    EXPECT_EQ(expect(R"("sync": {"message_contains": "nothing like it"})"),
              StepOutcome::failed("시트 안내 Enter the folder path to compare.에 nothing like it 없음"));
}

TEST_F(SyncSteps, ACompareAndASyncRunThroughWithTheDirectionAndConflictOption) {
    ASSERT_EQ(open_and_compare(), StepOutcome::done());
    EXPECT_EQ(run_timed(R"({"op": "wait_sync"})"), StepOutcome::done("0ms"));
    EXPECT_EQ(expect(R"("sync": {"compared": true, "differences": 3, "planned": 1, "busy": false})"),
              StepOutcome::done("sync.compared true, sync.differences 3, sync.planned 1, sync.busy false"));
    EXPECT_EQ(expect(R"("sync": {"differences": 4})"), StepOutcome::failed("차이 3개 != 4개"));

    // The planned copies follow the direction and the conflict option.
    const struct {
        std::string_view step;
        std::string_view mode;
        std::uint64_t planned;
    } directions[] = {
        {R"({"op": "sync_mode", "mode": "right_to_left"})", "right_to_left", 1},
        {R"({"op": "sync_mode", "mode": "bidirectional"})", "bidirectional", 2},
        {R"({"op": "sync_mode", "mode": "left_to_right"})", "left_to_right", 1},
        {R"({"op": "sync_copy_conflicts"})", "left_to_right", 2},
    };
    for (const auto& d : directions) {
        EXPECT_TRUE(run(d.step).ok()) << d.step;
        const std::string planned = std::to_string(d.planned);
        EXPECT_EQ(expect(R"("sync": {"mode": ")" + std::string(d.mode) + R"(", "planned": )" + planned + "}"),
                  StepOutcome::done("sync.planned " + planned + ", sync.mode " + std::string(d.mode)))
            << d.step;
    }
    EXPECT_EQ(expect(R"("sync": {"mode": "right_to_left"})"), StepOutcome::failed("방향 left_to_right != right_to_left"));

    EXPECT_EQ(run(R"({"op": "sync_apply"})"), StepOutcome::done());
    EXPECT_EQ(run_timed(R"({"op": "wait_sync"})"), StepOutcome::done("0ms"));
    EXPECT_EQ(script_testing::file_text(std::filesystem::path(right_folder) / "a.txt"), "a");
    EXPECT_EQ(script_testing::file_text(std::filesystem::path(right_folder) / "c (2).txt"), "left_folder");
    EXPECT_EQ(script_testing::file_text(std::filesystem::path(right_folder) / "c.txt"), "right_folder side") << "nothing overwritten";
    EXPECT_EQ(expect(R"("sync": {"compared": false, "message_contains": "2 items copied"})"),
              StepOutcome::done("sync.compared false, sync.message_contains 2 items copied"));
    // The finished sync asks for a new comparison before another run.
    EXPECT_EQ(run(R"({"op": "sync_apply"})"), StepOutcome::failed("비교 결과가 없습니다(먼저 sync_compare)"));

    // Both sides now hold everything one way: nothing is left_folder to copy left_folder to right_folder.
    ASSERT_EQ(run(R"({"op": "sync_compare"})"), StepOutcome::done());
    ASSERT_EQ(run(R"({"op": "sync_copy_conflicts"})"), StepOutcome::done());
    EXPECT_EQ(run(R"({"op": "sync_apply"})"), StepOutcome::failed("복사 예정이 0개라 실행 단추가 꺼져 있습니다"));
}

TEST_F(SyncSteps, WhileTheWorkRunsTheSheetIsBusyWithoutAHalfMadeComparison) {
    ASSERT_EQ(open_and_compare(), StepOutcome::done());
    start_compare_unfinished();
    // The step runs before the comparison's background work.
    EXPECT_EQ(expect(R"("sync": {"busy": true, "compared": false})"),
              StepOutcome::done("sync.compared false, sync.busy true"));
    start_compare_unfinished();
    EXPECT_EQ(run(R"({"op": "sync_mode", "mode": "bidirectional"})"),
              StepOutcome::failed("실행 중에는 방향을 바꿀 수 없습니다"));
    start_compare_unfinished();
    EXPECT_EQ(run(R"({"op": "sync_copy_conflicts"})"), StepOutcome::failed("실행 중에는 바꿀 수 없습니다"));
    start_compare_unfinished();
    EXPECT_EQ(run(R"({"op": "sync_apply"})"), StepOutcome::failed("비교나 실행이 끝나지 않았습니다"));
    start_compare_unfinished();
    EXPECT_EQ(run_timed(R"({"op": "wait_sync"})"), StepOutcome::done("100ms")) << "one period after the first look";
    start_compare_unfinished();
    EXPECT_EQ(run_timed(R"({"op": "wait_sync", "timeout_ms": 0})"), StepOutcome::failed("wait_sync: 끝나지 않았습니다"));
}

TEST_F(SyncSteps, TheExcludedWorkFoldersHaveTheirLabel) {
    temp.make_folder("root/left_folder/" + core::new_work_folder_name());
    ASSERT_EQ(open_and_compare(), StepOutcome::done());
    EXPECT_EQ(expect(R"("sync": {"excluded_label": "1 work folder excluded"})"),
              StepOutcome::done("sync.excluded_label 1 work folder excluded"));
    EXPECT_EQ(expect(R"("sync": {"excluded_label": ""})"),
              StepOutcome::failed("제외 표시 1 work folder excluded != "));
}

} // namespace
} // namespace vorna::ui
