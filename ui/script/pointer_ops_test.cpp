// The pointer ops on a real explorer window of the test platform: the
// gestures go through the window's own input path and the virtual clock
// times their pauses.
#include "ui/script/pointer_ops.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ui/explorer/context_commands.h"
#include "ui/script/timed_step_testing.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;

class PointerOps : public script_testing::TimedStepTest {
  protected:
    void reload() {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
            run_context_command(v, core::ContextCommand(core::ContextCommand::Reload), ContextMenuTarget::Background,
                                cx);
        });
    }
};

TEST_F(PointerOps, EnteringARowRepaintsItAndMovingInsideItDoesNot) {
    temp.write_file("root/a.txt", "x");
    temp.write_file("root/b.txt", "x");
    open();
    h.dispatch(view, core::ScreenCommand::SetViewMode{core::ViewMode::icons});

    const StepOutcome entered = run_timed(R"({"op": "hover_row", "name": "a.txt"})");
    ASSERT_TRUE(entered.ok()) << entered.text;
    EXPECT_TRUE(entered.text.starts_with("a.txt 행 마우스 이동 뒤 다시 그린 횟수 ")) << entered.text;
    EXPECT_NE(entered.text, "a.txt 행 마우스 이동 뒤 다시 그린 횟수 0");
    EXPECT_EQ(read().focused_pane(false).settings.mode, core::ViewMode::details) << "icons switch to details first";

    EXPECT_EQ(run_timed(R"({"op": "hover_row", "name": "a.txt", "dx": 5, "expect_redraw": false})"),
              StepOutcome::done("a.txt 행 마우스 이동 뒤 다시 그린 횟수 0"));
    const StepOutcome other = run_timed(R"({"op": "hover_row", "name": "b.txt", "expect_redraw": false})");
    EXPECT_FALSE(other.ok());
    EXPECT_TRUE(other.text.starts_with("b.txt 행 안에서 움직였을 뿐인데 ")) << other.text;
    EXPECT_EQ(
        run_timed(R"({"op": "hover_row", "name": "b.txt", "dx": 3})"),
        StepOutcome::failed("b.txt 행으로 마우스를 움직였지만 다시 그려지지 않았습니다(호버 칠이 갱신되지 않음)"));
    EXPECT_EQ(run_timed(R"({"op": "hover_row", "name": 7})"), StepOutcome::failed("name이 없습니다"));
}

TEST_F(PointerOps, HoverWaitsFiveSecondsForItsRow) {
    open();
    const Outcome late = start(R"({"op": "hover_row", "name": "late.txt"})");
    h.t.advance_clock(2'000ms);
    temp.write_file("root/late.txt", "x");
    reload();
    EXPECT_TRUE(finish(late).ok()) << late->value_or(StepOutcome{}).text;

    const Outcome never = start(R"({"op": "hover_row", "name": "ghost.txt"})");
    h.t.advance_clock(4'900ms);
    EXPECT_FALSE(*never) << "still retrying";
    EXPECT_EQ(finish(never), StepOutcome::failed("목록에 ghost.txt이(가) 없습니다"));
}

TEST_F(PointerOps, TheWheelScrollsALongListOverTheRow) {
    for (int n = 0; n < 200; ++n)
        temp.write_file(fmt::format("root/f{:03}.txt", n), "x");
    open();
    const StepOutcome down = run_timed(R"({"op": "wheel_row", "name": "f001.txt", "dy": -3, "moves_y": true})");
    ASSERT_TRUE(down.ok()) << down.text;
    EXPECT_TRUE(down.text.starts_with("가로 0, 세로 ")) << down.text;

    // Each run starts from the top again.
    const StepOutcome unexpected = run_timed(R"({"op": "wheel_row", "name": "f001.txt", "dy": -3})");
    EXPECT_EQ(unexpected.state, StepOutcome::State::failed);
    EXPECT_TRUE(unexpected.text.ends_with(": 움직임 (false, true), 기대 (false, false)")) << unexpected.text;

    for (std::string_view gesture : {R"("shift": true)", R"("trackpad": true)"}) {
        const StepOutcome moved = run_timed(
            fmt::format(R"({{"op": "wheel_row", "name": "f001.txt", "dy": -40, "moves_y": true, {}}})", gesture));
        EXPECT_TRUE(moved.ok()) << gesture << ": " << moved.text;
    }
    EXPECT_EQ(run_timed(R"({"op": "wheel_row", "name": "f001.txt", "dy": 3})"), StepOutcome::done("가로 0, 세로 0"))
        << "the top does not scroll up";
    const StepOutcome hidden = run_timed(R"({"op": "wheel_row", "name": "f199.txt", "dy": -3})");
    EXPECT_FALSE(hidden.ok());
    EXPECT_TRUE(hidden.text.starts_with("f199.txt 행이 보이지 않습니다")) << hidden.text;
}

TEST(WheelVerdict, HalfAPixelIsNoMovement) {
    struct Case {
        kelv::Point offset;
        bool x, y;
        StepOutcome outcome;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, false, false, StepOutcome::done("가로 0.5, 세로 0.5")},
        {{0.6f, 0}, false, false, StepOutcome::failed("가로 0.6, 세로 0: 움직임 (true, false), 기대 (false, false)")},
        {{0, -20}, false, true, StepOutcome::done("가로 0, 세로 -20")},
        {{0, 0}, true, true, StepOutcome::failed("가로 0, 세로 0: 움직임 (false, false), 기대 (true, true)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheel_verdict(c.offset, c.x, c.y), c.outcome) << c.offset.x << "," << c.offset.y;
}

} // namespace
} // namespace vorna::ui
