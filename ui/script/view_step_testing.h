// What the tests of the view's synchronous ops share: a step run through
// the op executor on a view of the test harness, to its outcome.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/op_executor.h"
#include "ui/script/script_testing.h"

namespace vorna::ui::script_testing {

// The step's outcome once it and the work it started have run; none when
// the step still waits on the clock.
inline std::optional<StepOutcome> run_view_step(ui::testing::ExplorerHarness& h, const kelv::Entity<ExplorerView>& view,
                                                std::string_view root, std::string_view step_json) {
    auto outcome = std::make_shared<std::optional<StepOutcome>>();
    core::json::JsonValue step = json(step_json);
    StepCall call{.op = ScriptStep(&step).op(),
                  .root = std::string(root),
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
    return *outcome;
}

} // namespace vorna::ui::script_testing
