// The op executor of a scripted run: one step at a time, on the main thread.
// It looks the op name up (exactly, byte for byte) in the registration table:
// an op of its own runs as a task that may wait on timers; any other name goes
// to the view's synchronous executor, whose stages the same table lists.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json_value.h"
#include "kelv/app/app.h"
#include "kelv/executor/task.h"
#include "ui/explorer/explorer_view.h"
#include "ui/script/script_step.h"
#include "ui/script/step_outcome.h"

namespace vorna::ui {

// What the runner hands the executor for one step; owned copies only.
struct StepCall {
    std::string op;
    std::string root;
    kelv::WeakEntity<ExplorerView> view;
    kelv::AsyncApp app;
    core::json::JsonValue step;
};

using ScriptOp = kelv::Task<StepOutcome> (*)(StepCall call);
struct ScriptOpRow {
    std::string_view name;
    ScriptOp run;
};

// One stage of the synchronous executor: the step's outcome, or not_mine
// for a name the stage does not know.
using ScriptStage = StepOutcome (*)(ExplorerView& view, std::string_view op, const ScriptStep& step,
                                    std::string_view root, kelv::Window& window, ExplorerView::Cx& cx);

// Every op of a scripted run. A family that has not landed has no row yet,
// so its ops fail as unknown.
struct ScriptOpTable {
    std::span<const ScriptOpRow> ops;      // the executor's own, awaited
    std::span<const ScriptStage> stages;   // the synchronous executor's, tried in order
};
const ScriptOpTable& script_op_table();

kelv::Task<StepOutcome> ui_script_execute_op(StepCall call);
// One synchronous step of the run on this view, by its op name; an op no
// stage knows fails as unknown.
StepOutcome execute_script_step(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                                kelv::Window& window, ExplorerView::Cx& cx);

// "모르는 단계 {op}".
std::string unknown_step_text(std::string_view op);

using ScriptDuration = std::chrono::milliseconds;

// A scripted wait: the check at once, then after every period until it
// answers; the elapsed time is the sum of the periods waited, and once it has
// reached the time-out (0: one check) the wait ends with `timed_out`. The
// check gets the elapsed time and answers an outcome when the wait is over.
kelv::Task<StepOutcome> poll_script_condition(kelv::AsyncApp app, ScriptDuration period, ScriptDuration timeout,
                                              std::function<std::optional<StepOutcome>(ScriptDuration elapsed)> check,
                                              std::string timed_out);

} // namespace vorna::ui
