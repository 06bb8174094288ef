#include "ui/script/idle_probe.h"

#include <gtest/gtest.h>

#include "ui/chrome/chrome_view.h"
#include "ui/script/timed_step_testing.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;

TEST(IdleVerdict, LimitsFailOnlyWhenPassedAndTheUseIsTakenOverTheNominalWindow) {
    const IdleMeasure quiet{.ms = 5000, .renders = 2, .cpu_seconds = 0.25, .started = 10, .ended = 15.004};
    const std::string summary = "초점 true, 5000ms 동안 다시 그린 횟수 2, CPU 5.0%, 구간 10.00~15.00";
    struct Case {
        std::optional<std::uint64_t> max_renders;
        std::optional<double> max_cpu_pct;
        StepOutcome outcome;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, StepOutcome::done(summary)},
        {2, 5, StepOutcome::done(summary)},
        {1, 4, StepOutcome::failed(summary + " (상한 1회 초과, 유휴인데 계속 그려짐)")},
        {2, 4, StepOutcome::failed(summary + " (상한 4% 초과)")},
        {2, 4.5, StepOutcome::failed(summary + " (상한 4.5% 초과)")},
    };
    for (const Case& c : cases) {
        IdleMeasure measure = quiet;
        measure.max_renders = c.max_renders;
        measure.max_cpu_pct = c.max_cpu_pct;
        EXPECT_EQ(idle_verdict(measure), c.outcome) << c.max_renders.value_or(99) << " " << c.max_cpu_pct.value_or(99);
    }
    IdleMeasure unknown = quiet;
    unknown.cpu_seconds = std::nullopt;
    unknown.focus_search = false;
    unknown.max_cpu_pct = 0;
    EXPECT_EQ(idle_verdict(unknown),
              StepOutcome::done("초점 false, 5000ms 동안 다시 그린 횟수 2, CPU 측정 불가, 구간 10.00~15.00"));
}

class IdleProbe : public script_testing::TimedStepTest {
  protected:
    void SetUp() override { open(); }
    std::uint64_t measured_renders(const StepOutcome& outcome) {
        const std::string marker = "다시 그린 횟수 ";
        const std::size_t at = outcome.text.find(marker);
        return at == std::string::npos ? 999 : std::stoull(outcome.text.substr(at + marker.size()));
    }
};

TEST_F(IdleProbe, AWindowLeftAloneDrawsNothingAndARedrawIsCounted) {
    const StepOutcome quiet =
        run_timed(R"({"op": "idle_probe", "focus_search": false, "settle_ms": 0, "ms": 1000, "max_renders": 0})");
    ASSERT_TRUE(quiet.ok()) << quiet.text;
    EXPECT_TRUE(quiet.text.starts_with("초점 false, 1000ms 동안 다시 그린 횟수 0, CPU ")) << quiet.text;
    EXPECT_EQ(quiet.text.find("측정 불가"), std::string::npos) << "the process's time is read";

    const Outcome busy =
        start(R"({"op": "idle_probe", "focus_search": false, "settle_ms": 100, "ms": 1000, "max_renders": 0})");
    h.t.advance_clock(500ms);
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    const StepOutcome counted = finish(busy);
    EXPECT_FALSE(counted.ok());
    EXPECT_EQ(measured_renders(counted), 1u) << counted.text;
    EXPECT_TRUE(counted.text.ends_with(" (상한 0회 초과, 유휴인데 계속 그려짐)")) << counted.text;
}

TEST_F(IdleProbe, TheSearchFieldHasTheFocusWhileMeasuring) {
    const StepOutcome focused = run_timed(R"({"op": "idle_probe", "settle_ms": 200, "ms": 500, "focus_search": 1})");
    ASSERT_TRUE(focused.ok()) << focused.text;
    EXPECT_TRUE(focused.text.starts_with("초점 true, 500ms")) << focused.text;
    const kelv::Window& window = h.t.window(h.last_window);
    const bool in_field = read().chrome.read(h.t.app()).search_input->focus_handle().is_focused(window);
    EXPECT_TRUE(in_field);
}

} // namespace
} // namespace vorna::ui
