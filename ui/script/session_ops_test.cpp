// The session and window-lifecycle ops on a real explorer view: the round
// trip of a parked session, the last-window decision with the resident
// watch's answers, and the refused development ops.
#include "ui/script/session_ops.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "ui/explorer/parked_sessions.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class SessionOps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
    std::size_t parked() {
        const Parked* list = h.t.app().try_global<Parked>();
        return list == nullptr ? 0 : list->sessions.size();
    }
};

TEST_F(SessionOps, ARoundTripGivesTheViewItsOwnSessionBackAndLeavesNothingParked) {
    temp.make_folder("root/sub");
    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/sub"})").ok());
    ASSERT_TRUE(run(R"({"op": "layout", "layout": "rows2"})").ok());
    const core::ExplorerWorkspace before = read().screen.workspace;
    const std::shared_ptr<SharedHub> hub = read().hub;
    EXPECT_EQ(run(R"({"op": "session_roundtrip"})"), StepOutcome::done());
    EXPECT_EQ(run(R"({"op": "session_roundtrip"})"), StepOutcome::done()) << "nothing was left parked by the first";
    EXPECT_EQ(read().screen.workspace, before);
    EXPECT_EQ(read().hub, hub) << "the Undo history and the Trash records stay the process's";
    EXPECT_EQ(parked(), 0u);

    h.update(view,
             [](ExplorerView& v, ExplorerView::Cx& cx) { Parked::push(cx.app(), ParkedSession{v.screen.workspace}); });
    EXPECT_EQ(run(R"({"op": "session_roundtrip"})"), StepOutcome::failed("보관한 세션 수가 1이 아님"));
}

TEST_F(SessionOps, TheLastCloseDecisionAndTheWatchAnswersFollowTheProgramsRule) {
    const struct {
        std::string_view step;
        std::optional<std::string_view> message; // none: done
    } cases[] = {
        {R"({"op": "last_close_policy", "panel_running": true, "forced": false, "expect_quit": false})", std::nullopt},
        {R"({"op": "last_close_policy", "panel_running": true, "forced": false, "expect_quit": true})",
         "마지막 창 닫기 종료 false != true"},
        {R"({"op": "last_close_policy", "panel_running": true, "forced": true, "expect_quit": true})", std::nullopt},
        {R"({"op": "last_close_policy", "panel_running": false, "expect_quit": true})", std::nullopt},
        {R"({"op": "last_close_policy", "expect_quit": false})", "마지막 창 닫기 종료 true != false"},
        {R"({"op": "last_close_policy", "panel_running": true, "parked": false, "expect_quit": true})", std::nullopt},
        {R"({"op": "last_close_policy", "panel_running": "yes", "expect_quit": true})", std::nullopt},
        {R"({"op": "last_close_policy", "panel_running": true, "parked": 0})", std::nullopt}, // 0 is no flag: parked
        {R"({"op": "last_close_policy", "panel_running": true, "watch_panel_gone": null,
             "expect_watch_while_running": 0})",
         std::nullopt},
        {R"({"op": "last_close_policy", "parked": false, "watch_panel_gone": true, "expect_quit": true})",
         "패널 종료 뒤 감시 결과 Done != Recover"},
        {R"({"op": "last_close_policy", "parked": false, "expect_watch_while_running": true, "expect_quit": true})",
         "패널 실행 중 감시 결과 Done != Wait"},
    };
    for (const auto& c : cases) {
        const StepOutcome expected = c.message ? StepOutcome::failed(std::string(*c.message)) : StepOutcome::done();
        EXPECT_EQ(run(c.step), expected) << c.step;
        EXPECT_EQ(parked(), 0u) << c.step;
    }
}

TEST_F(SessionOps, TheDevelopmentOpsAreRefusedByTheirNames) {
    for (std::string_view op :
         {"panel_kill", "panel_spawn", "panel_check", "panel_watch_live", "recover_without_tray"}) {
        EXPECT_EQ(run(R"({"op": ")" + std::string(op) + "\"}"),
                  StepOutcome::failed(std::string(op) + ": 개발 빌드에서만 씁니다"));
    }
    EXPECT_EQ(run(R"({"op": "Panel_kill"})"), StepOutcome::failed("모르는 단계 Panel_kill"));
}

} // namespace
} // namespace vorna::ui
