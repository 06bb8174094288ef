// For the tests of steps that wait on the clock (pointer gestures, drags,
// the idle probe): a step started on a real explorer window and driven to
// its end by moving the test platform's virtual clock.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/script/view_step_testing.h"

namespace vorna::ui::script_testing {

class TimedStepTest : public ScriptViewTest {
  protected:
    using Outcome = std::shared_ptr<std::optional<StepOutcome>>;

    Outcome start(std::string_view step_json) {
        auto outcome = std::make_shared<std::optional<StepOutcome>>();
        core::json::JsonValue step = json(step_json);
        StepCall call{.op = ScriptStep(&step).op(),
                      .root = root,
                      .view = view.downgrade(),
                      .app = kelv::AsyncApp(h.t.app()),
                      .step = step};
        h.t.app()
            .foreground_executor()
            .spawn([outcome, call = std::move(call)]() mutable -> kelv::Task<void> {
                kelv::Task<StepOutcome> running = ui_script_execute_op(std::move(call));
                *outcome = co_await running;
            })
            .detach();
        h.t.run_until_parked();
        return outcome;
    }
    // Moves the clock on in small steps until the step ends; fails the test
    // when it has not ended within the limit.
    StepOutcome finish(const Outcome& outcome, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        for (std::chrono::milliseconds passed{0}; !*outcome && passed < limit; passed += tick)
            h.t.advance_clock(tick);
        EXPECT_TRUE(*outcome) << "the step still runs";
        return outcome->value_or(StepOutcome::failed("still running"));
    }
    StepOutcome run_timed(std::string_view step_json) { return finish(start(step_json)); }

    static constexpr std::chrono::milliseconds tick{50};
};

} // namespace vorna::ui::script_testing
