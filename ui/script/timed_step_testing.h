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

    Outcome start(std::string_view step_json) { return start_view_step(h, view, root, step_json); }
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
