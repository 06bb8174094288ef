#include "ui/script/window_ops.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ui/script/debug_only_ops.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class WindowOps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
    kelv::WindowId open_other() {
        const kelv::WindowId other = h.t.open_window({200, 100}, [](kelv::Window&, kelv::App&) { return kelv::div(); });
        h.t.platform_window(other).simulate_active(false);
        return other;
    }
    bool active(kelv::WindowId window) { return h.t.platform_window(window).is_active(); }
};

TEST_F(WindowOps, PlacesAreNeverReadOnThisSystem) {
    EXPECT_EQ(run(R"({"op": "window_place"})"), StepOutcome::failed("이 OS에서는 창 위치를 정하지 않습니다"));
    EXPECT_EQ(run(R"({"op": "window_place", "expect": "middle"})"),
              StepOutcome::failed("이 OS에서는 창 위치를 정하지 않습니다"))
        << "without others the word is not looked at";
    EXPECT_EQ(run(R"({"op": "window_place", "others": true})"), StepOutcome::failed("확인할 다른 창이 없습니다"));
    EXPECT_EQ(run(R"({"op": "window_place", "others": true, "expect": "middle"})"),
              StepOutcome::failed("모르는 expect middle"));
    (void)open_other();
    for (std::string_view expect : {"inside", "outside"}) {
        EXPECT_EQ(run(fmt::format(R"({{"op": "window_place", "others": true, "expect": "{}"}})", expect)),
                  StepOutcome::failed("창 프레임을 읽을 수 없습니다"));
    }
    EXPECT_EQ(run(R"({"op": "window_set"})"), StepOutcome::done());
}

TEST_F(WindowOps, SetActsOnEveryOtherWindowOrNone) {
    EXPECT_EQ(run(R"({"op": "window_set", "activate": true})"), StepOutcome::failed("확인할 다른 창이 없습니다"));
    const kelv::WindowId first = open_other();
    const kelv::WindowId second = open_other();
    EXPECT_EQ(run(R"({"op": "window_set", "straddle": true, "activate": true})"),
              StepOutcome::failed("창 프레임을 읽을 수 없습니다"));
    EXPECT_EQ(run(R"({"op": "window_set", "minimized": false, "activate": true})"),
              StepOutcome::failed("창을 최소화하거나 복원할 수 없습니다"));
    EXPECT_FALSE(active(first) || active(second)) << "a failing key activates nothing";
    EXPECT_EQ(run(R"({"op": "window_set"})"), StepOutcome::done("; "));
    EXPECT_EQ(run(R"({"op": "window_set", "activate": true})"), StepOutcome::done("앞으로; 앞으로"));
    EXPECT_TRUE(active(second)) << "raised last";
}

TEST_F(WindowOps, DevelopmentOpsAreRefusedWithoutTouchingTheWindow) {
    const std::uint64_t renders = read().render_count;
    for (std::string_view step : {R"({"op": "press_keys", "keys": ["ctrl-a"]})", R"({"op": "expect_a11y", "role": 3})",
                                  R"({"op": "csd"})", R"({"op": "search_ime", "text": "x"})"}) {
        EXPECT_EQ(run(step), StepOutcome::failed("디버그 빌드에서만 쓸 수 있습니다")) << step;
    }
    EXPECT_EQ(read().render_count, renders);
}

} // namespace
} // namespace vorna::ui
