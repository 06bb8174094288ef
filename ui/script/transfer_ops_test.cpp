// The transfer steps, their "expect" conditions and the wait on the queue, on
// a real window whose transfers go through the process's real hub and worker
// over real files.
#include "ui/script/transfer_ops.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/path/path.h"
#include "test_support/patience.h"
#include "ui/script/script_transfer_rows.h"
#include "ui/script/timed_step_testing.h"
#include "ui/script/transfer_checks.h"
#include "ui/sheets/transfers_sheet.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {
namespace {

using core::RowState;

class TransferSteps : public script_testing::TimedStepTest {
  protected:
    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) temp.write_file("root/" + std::string(name), name);
        temp.make_folder("root/dest");
        temp.write_file("root/dest/a.txt", "taken");
        temp.write_file("outside.txt", "outside");
        open();
    }
    std::string path(std::string_view name) const { return root + "/" + std::string(name); }
    core::RowsSnapshot rows() { return *script_transfer_rows(read()); }
    std::vector<std::string> queued_names() {
        std::vector<std::string> names;
        for (const core::TransferRow& row : rows().rows) names.emplace_back(core::path_file_name(row.source));
        return names;
    }
    // Runs the window and the worker until the condition holds.
    template <class P>
    bool run_until(P done) {
        const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
        while (std::chrono::steady_clock::now() < limit) {
            h.t.run_until_parked();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    void pass(std::chrono::milliseconds total) {
        for (std::chrono::milliseconds passed{0}; passed < total; passed += tick) h.t.advance_clock(tick);
    }
    void enqueue_paused(std::string_view paths) {
        ASSERT_TRUE(run(R"({"op": "transfer_pause"})").ok());
        ASSERT_EQ(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "paths": )" + std::string(paths) + "}"),
                  StepOutcome::done("3개"));
    }
    void TearDown() override {
        // No row outlives the test in the process's hub.
        (void)run(R"({"op": "transfer_pause", "paused": false})");
        for (const core::TransferRow& row : rows().rows) {
            if (row.state == RowState::Waiting) (void)read().hub->transfers->answer_conflict(row.id, core::ConflictAnswer::Cancel);
            if (row.state == RowState::Queued) read().hub->transfers->cancel_queued(row.id);
        }
        EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0 && !read().hub->worker_running; }));
    }
};

TEST_F(TransferSteps, APausedQueueIsSteeredByItemNames) {
    enqueue_paused(R"(["$ROOT/a.txt", "$ROOT/b.txt", "$ROOT/c.txt", 7])");
    EXPECT_EQ(queued_names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(expect(R"("transfers": {"states": {"b.txt": "queued"}, "open": 3, "paused": true})"),
              StepOutcome::done(R"(transfers {"states":{"b.txt":"queued"},"open":3,"paused":true})"));

    EXPECT_EQ(run(R"({"op": "transfer_prioritize", "name": "c.txt"})"), StepOutcome::done("c.txt"));
    EXPECT_EQ(queued_names(), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(run(R"({"op": "transfer_cancel", "name": "B.TXT"})"), StepOutcome::done("B.TXT"))
        << "one row matches when case is ignored";
    EXPECT_EQ(expect(R"("transfers": {"open": 2, "states": {"b.txt": "cancelled"}})").state, StepOutcome::State::done);
    EXPECT_EQ(expect(R"("transfers": {"open": 3})"), StepOutcome::failed("열린 항목 2개 != 3개"));
    EXPECT_EQ(expect(R"("transfers": {"paused": false})"), StepOutcome::failed("일시 정지 true != false"));
    EXPECT_EQ(expect(R"("transfers": {"states": {"a.txt": "done"}})"),
              StepOutcome::failed(fmt::format("a.txt(#{}) 상태 queued != done", rows().rows[1].id)));

    const struct {
        std::string_view step;
        std::string_view message;
    } refusals[] = {
        {R"({"op": "transfer_cancel", "name": "none.txt"})", "대기열에 none.txt이(가) 없습니다"},
        {R"({"op": "transfer_cancel"})", "name이 없습니다"},
        {R"({"op": "transfer_resolve", "name": "none.txt", "choice": "maybe"})", "대기열에 none.txt이(가) 없습니다"},
        {R"({"op": "transfer_resolve", "name": "a.txt", "choice": "maybe"})", "choice는 keep_both, skip, cancel 중 하나입니다"},
        {R"({"op": "transfer_resolve", "name": "a.txt", "choice": "skip"})", "선택을 기다리는 충돌이 없습니다."},
        {R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "conflict": "Skip"})", "모르는 conflict Skip"},
        {R"({"op": "transfer_enqueue", "paths": ["$ROOT/a.txt"]})", "destination이 없습니다"},
    };
    for (const auto& refusal : refusals) {
        EXPECT_EQ(run(refusal.step), StepOutcome::failed(std::string(refusal.message))) << refusal.step;
    }
    EXPECT_EQ(run(R"({"op": "transfer_pause", "paused": false})"), StepOutcome::done("false"));
    EXPECT_TRUE(run_until([&] { return std::filesystem::exists(root + "/dest/c.txt"); }));
    EXPECT_TRUE(run_until([&] { return expect(R"("transfers": {"states": {"c.txt": "done"}})").ok(); }));
}

// The queue is the run's to fill only with what lies inside its folder: a
// move takes its sources away, and every transfer writes its destination.
TEST_F(TransferSteps, AMoveOrADestinationOutsideTheRootIsRefusedAndNothingIsQueued) {
    const std::string outside = (temp / "outside.txt").string();
    const std::string refused = outside + "은(는) 시나리오 폴더 밖입니다";
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "moving": true, "destination": "$ROOT/dest", "paths": [")" + outside +
                  R"("]})"),
              StepOutcome::failed(refused));
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "destination": ")" + temp.path().string() +
                  R"(", "paths": ["$ROOT/a.txt"]})"),
              StepOutcome::failed(temp.path().string() + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_TRUE(rows().rows.empty());
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "paths": [")" + outside + R"("]})"),
              StepOutcome::done("1개"))
        << "a copy only reads its sources";
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0; }));
    EXPECT_TRUE(std::filesystem::exists(root + "/dest/outside.txt"));
}

// A row runs later by path: a destination swapped while the queue waits, for
// a link to a folder outside or for another folder, fails the row unwritten.
TEST_F(TransferSteps, AQueuedCopyFailsWhenItsDestinationWasSwappedBeforeItRan) {
    namespace fs = std::filesystem;
    temp.make_folder("root/linked");
    temp.make_folder("root/replaced");
    const fs::path outside = temp.make_folder("elsewhere");
    ASSERT_TRUE(run(R"({"op": "transfer_pause"})").ok());
    ASSERT_TRUE(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/linked", "paths": ["$ROOT/a.txt"]})").ok());
    ASSERT_TRUE(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/replaced", "paths": ["$ROOT/b.txt"]})").ok());
    // What the Trash does to a folder: it leaves its place under another name.
    fs::rename(path("linked"), temp / "linked-away");
    fs::create_directory_symlink(outside, path("linked"));
    fs::rename(path("replaced"), temp / "replaced-away");
    fs::create_directory(path("replaced"));

    ASSERT_TRUE(run(R"({"op": "transfer_pause", "paused": false})").ok());
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0 && !read().hub->worker_running; }));
    EXPECT_EQ(expect(R"("transfers": {"states": {"a.txt": "failed", "b.txt": "failed"}})").state,
              StepOutcome::State::done);
    for (const core::TransferRow& row : rows().rows) {
        ASSERT_TRUE(row.error) << row.source;
        EXPECT_EQ(row.error->render(core::UiLanguage::Korean),
                  row.destination + "은(는) 대기열에 넣은 뒤 바뀌었거나 시나리오 폴더 밖입니다");
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_empty(path("replaced")));
    EXPECT_TRUE(fs::is_empty(temp / "linked-away"));
}

// Move Here takes the window's clipboard items into the focused folder: both
// must be the run's.
TEST_F(TransferSteps, MoveHereRefusesItemsOrAFolderOutsideTheRoot) {
    const std::string outside = (temp / "outside.txt").string();
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.screen.clipboard = core::ClipboardList{{outside}, true}; });
    EXPECT_EQ(run(R"({"op": "move_here"})"), StepOutcome::failed(outside + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.screen.clipboard = core::ClipboardList{{path("a.txt")}, true}; });
    ASSERT_TRUE(run(R"({"op": "navigate", "path": ")" + temp.path().string() + R"("})").ok());
    EXPECT_EQ(run(R"({"op": "move_here"})"), StepOutcome::failed(temp.path().string() + "은(는) 시나리오 폴더 밖입니다"));
    EXPECT_TRUE(std::filesystem::exists(path("a.txt")));
}

// Each policy decides what a taken name does; a row that waits for its
// answer is found by the wait and answered by name.
TEST_F(TransferSteps, ATakenNameFailsIsSkippedKeepsBothOrWaitsForTheAnswer) {
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "paths": ["$ROOT/a.txt"], "conflict": "skip"})"),
              StepOutcome::done("1개"));
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0; }));
    EXPECT_EQ(expect(R"("transfers": {"states": {"a.txt": "skipped"}})").state, StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "paths": ["$ROOT/a.txt"], "conflict": "keep_both"})"),
              StepOutcome::done("1개"));
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0; }));
    EXPECT_TRUE(std::filesystem::exists(root + "/dest/a (2).txt"));

    const std::uint64_t finished = rows().finished_counter;
    EXPECT_EQ(run(R"({"op": "transfer_enqueue", "destination": "$ROOT/dest", "paths": ["$ROOT/a.txt"]})"),
              StepOutcome::done("1개"));
    EXPECT_TRUE(run_until([&] { return !rows().rows.empty() && rows().rows.front().state == RowState::Waiting; }));
    EXPECT_EQ(run(R"({"op": "wait_transfers", "until": "conflict"})"), StepOutcome::done("conflict 0ms"));
    EXPECT_EQ(run(R"({"op": "wait_transfers", "timeout_ms": 0})"),
              StepOutcome::failed("대기열이 idle 상태가 되지 않았습니다 (열린 항목 1개)"));
    const std::string ids = fmt::format("#{}, #{}, #{}", rows().rows[0].id, rows().rows[1].id, rows().rows[2].id);
    EXPECT_EQ(expect(R"("transfers": {"states": {"a.txt": "conflict"}})"),
              StepOutcome::failed("a.txt에 맞는 전송이 3건(" + ids + ")이라 모호합니다. 전송 ID로 적으십시오"));
    EXPECT_EQ(expect(R"("transfers": {"states": {"#)" + std::to_string(rows().rows[0].id) + R"(": "conflict"}})").state,
              StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "transfer_resolve", "name": "a.txt", "choice": "skip"})"), StepOutcome::done("a.txt"))
        << "the first row of the name is the one that waits";
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0; }));
    EXPECT_EQ(expect(R"("transfers": {"completed": )" + std::to_string(finished + 1) + "}").state,
              StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "wait_transfers"})"), StepOutcome::done("idle 0ms"));
}

TEST_F(TransferSteps, WaitingForTheQueueEndsAtOnceWhenPausedAndCountsItsPeriods) {
    EXPECT_EQ(run(R"({"op": "wait_transfers", "until": 5})"), StepOutcome::done("idle 0ms")) << "nothing open";
    EXPECT_EQ(run_timed(R"({"op": "wait_transfers", "until": "conflict", "timeout_ms": 300})"),
              StepOutcome::failed("대기열이 conflict 상태가 되지 않았습니다 (열린 항목 0개)"));
    enqueue_paused(R"(["$ROOT/b.txt", "$ROOT/c.txt", "$ROOT/d.txt"])");
    EXPECT_EQ(run(R"({"op": "wait_transfers"})"), StepOutcome::failed("대기열이 일시 정지 중입니다"));
    EXPECT_EQ(run(R"({"op": "wait_jobs", "timeout_ms": 0})"), StepOutcome::failed("파일 작업 3개가 끝나지 않았습니다"));

    Outcome waiting = start(R"({"op": "wait_jobs", "timeout_ms": 2.5})");
    pass(std::chrono::milliseconds(14'950));
    EXPECT_FALSE(*waiting);
    pass(tick);
    EXPECT_TRUE(*waiting) << "2.5 is no count: the default 15 s";
    EXPECT_EQ(waiting->value_or(StepOutcome::done()), StepOutcome::failed("파일 작업 3개가 끝나지 않았습니다"));
    waiting = start(R"({"op": "wait_jobs", "timeout_ms": -5})");
    pass(std::chrono::milliseconds(14'900));
    EXPECT_FALSE(*waiting) << "neither is -5";
    (void)run(R"({"op": "transfer_pause", "paused": false})");
    EXPECT_TRUE(run_until([&] { return open_transfer_rows(rows()) == 0; }));
    const StepOutcome ended = finish(waiting);
    EXPECT_TRUE(ended.ok() && ended.text.ends_with("ms")) << ended.text;
}

TEST_F(TransferSteps, TheTransfersStepShowsTheQueueSheetAndOnlyAnExplicitFalseClosesIt) {
    EXPECT_EQ(run(R"({"op": "transfers", "open": "no"})"), StepOutcome::done());
    EXPECT_TRUE(read().sheet && read().sheet->is<sheet::Transfers>());
    EXPECT_EQ(expect(R"("dialog": "transfers")").state, StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "transfers", "open": false})"), StepOutcome::done());
    EXPECT_FALSE(read().sheet);
    EXPECT_EQ(run(R"({"op": "Goto", "where": "trash"})"), StepOutcome::failed("모르는 단계 Goto"));
    EXPECT_EQ(run(R"({"op": "goto", "where": "$ROOT/dest"})"), StepOutcome::done(path("dest")));
    EXPECT_TRUE(run_timed(R"({"op": "reload"})").ok());
    EXPECT_EQ(expect(R"("location": "$ROOT/dest")").state, StepOutcome::State::done);
    EXPECT_EQ(run(R"({"op": "goto"})"), StepOutcome::failed("where가 없습니다"));
    EXPECT_EQ(run(R"({"op": "storage", "open": "yes"})"), StepOutcome::done("true"));
    EXPECT_TRUE(read().storage_view);
    EXPECT_EQ(run(R"({"op": "storage", "open": false})"), StepOutcome::done("false"));
}

TEST_F(TransferSteps, TheConditionsRefuseEveryWrongFormBeforeComparing) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.effects->recovery_summary.reset(); });
    const struct {
        std::string_view members;
        std::string_view message;
    } cases[] = {
        {R"("transfers": [])", "transfers 조건은 객체여야 합니다"},
        {R"("transfers": {})", "transfers 조건이 비어 있습니다"},
        {R"("transfers": {"open": 1.0})", "transfers.open는 0 이상의 정수여야 합니다"},
        {R"("transfers": {"completed": -1})", "transfers.completed는 0 이상의 정수여야 합니다"},
        {R"("transfers": {"paused": 0})", "transfers.paused는 불리언이어야 합니다"},
        {R"("transfers": {"states": {}})", "transfers.states는 비어 있지 않은 객체여야 합니다"},
        {R"("transfers": {"states": {"a.txt": 3}})", "transfers.states.a.txt는 문자열이어야 합니다"},
        {R"("transfers": {"states": {"a.txt": "Done"}})", "transfers.states.a.txt의 상태 Done를 모릅니다"},
        {R"("transfers": {"open": 9, "opn": 0})", "transfers 조건에 모르는 키 opn"},
        {R"("transfers": {"states": {"#12x": "done"}})", "transfers.states의 전송 ID #12x가 숫자가 아닙니다"},
        {R"("transfers": {"states": {"a.txt": "done"}})", "a.txt에 맞는 전송이 없습니다"},
        {R"("recovery": "anything")", "복구 결과가 없습니다"},
        {R"("transfers": {"open": 0}, "tags": [])", "tags.path가 없습니다"},
    };
    for (const auto& c : cases) EXPECT_EQ(expect(c.members), StepOutcome::failed(std::string(c.message))) << c.members;

    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) {
        v.effects->recovery_summary = core::RecoveryReport{.finished = {"/x", "/y"}, .held = {"/w"}, .untrusted = 1};
    });
    const struct {
        std::string_view members;
        StepOutcome outcome;
    } recovery[] = {
        {R"("recovery": [])", StepOutcome::failed("recovery 조건은 객체여야 합니다")},
        {R"("recovery": {})", StepOutcome::failed("recovery 조건이 비어 있습니다")},
        {R"("recovery": {"completed": 2, "access_fs_failed": 0})", StepOutcome::failed("recovery 조건에 모르는 키 access_fs_failed")},
        {R"("recovery": {"pending": 1.5})", StepOutcome::failed("recovery.pending는 0 이상의 정수여야 합니다")},
        {R"("recovery": {"pending": 1, "completed": 1})", StepOutcome::failed("복구 completed 2개 != 1개")},
        {R"("recovery": {"rejected": 1, "retained": 0}, "transfers": {"open": 0})",
         StepOutcome::done(R"(transfers {"open":0}, recovery {"rejected":1,"retained":0})")},
    };
    for (const auto& c : recovery) EXPECT_EQ(expect(c.members), c.outcome) << c.members;
}

TEST(TransferIdKeys, DigitsAfterTheHashWithinSixtyFourBits) {
    EXPECT_EQ(parse_transfer_id_key("#0012"), 12u);
    EXPECT_EQ(parse_transfer_id_key("#+7"), 7u);
    EXPECT_EQ(parse_transfer_id_key("#18446744073709551615"), UINT64_MAX);
    for (std::string_view bad : {"#", "#+", "#-1", "#12x", "#18446744073709551616", "12", "#++1"})
        EXPECT_FALSE(parse_transfer_id_key(bad)) << bad;
}

} // namespace
} // namespace vorna::ui
