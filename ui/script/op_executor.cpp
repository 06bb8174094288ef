#include "ui/script/op_executor.h"

#include <algorithm>

#include "ui/explorer/effects.h"
#include "ui/script/script_access.h"

namespace vorna::ui {

namespace {
constexpr ScriptDuration conflict_check_period{20};
constexpr ScriptDuration conflict_check_limit{10'000};
constexpr std::string_view conflict_check_unfinished = "이름 충돌 확인이 끝나지 않았습니다";
} // namespace

std::string unknown_step_text(std::string_view op) { return "모르는 단계 " + std::string(op); }

kelv::Task<StepOutcome> poll_script_condition(kelv::AsyncApp app, ScriptDuration period, ScriptDuration timeout,
                                              std::function<std::optional<StepOutcome>(ScriptDuration elapsed)> check,
                                              std::string timed_out) {
    ScriptDuration elapsed{0};
    for (;;) {
        if (std::optional<StepOutcome> answer = check(elapsed)) co_return std::move(*answer);
        if (elapsed >= timeout) co_return StepOutcome::failed(std::move(timed_out));
        co_await app.timer(period);
        elapsed += period;
    }
}

kelv::Task<StepOutcome> ui_script_execute_op(StepCall call) {
    const ScriptOpTable& table = script_op_table();
    const auto row = std::ranges::find(table.ops, call.op, &ScriptOpRow::name);
    if (row != table.ops.end()) {
        kelv::Task<StepOutcome> run = row->run(std::move(call));
        co_return co_await run;
    }
    ScriptAccess<StepOutcome> outcome = update_script_view_in_window(
        call.app, call.view, [&](ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
            return execute_script_step(view, call.op, ScriptStep(&call.step), call.root, window, cx);
        });
    if (!outcome) co_return StepOutcome::failed(std::move(outcome.error()));
    if (outcome->state != StepOutcome::State::done) co_return std::move(*outcome);
    // A paste may wait for the system clipboard, then looks for taken names
    // off the window thread; the step ends once its answer (the name-conflict
    // question or the transfer) has landed, so the next step meets the window
    // as a person would after it.
    kelv::Task<StepOutcome> settled = poll_script_condition(
        call.app, conflict_check_period, conflict_check_limit,
        [app = call.app, view = call.view, done = *outcome](ScriptDuration) mutable -> std::optional<StepOutcome> {
            ScriptAccess<bool> landed = update_script_view(app, view, [](ExplorerView& v, ExplorerView::Cx&) {
                return v.effects->pastes_waiting == 0 &&
                       v.effects->conflict_checks_ended == v.effects->conflict_checks_started;
            });
            // A step that closed its window has nothing left to land.
            if (!landed || *landed) return done;
            return std::nullopt;
        },
        std::string(conflict_check_unfinished));
    co_return co_await settled;
}

StepOutcome execute_script_step(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                                kelv::Window& window, ExplorerView::Cx& cx) {
    for (ScriptStage stage : script_op_table().stages) {
        StepOutcome outcome = stage(view, op, step, root, window, cx);
        if (outcome.state != StepOutcome::State::not_mine) return outcome;
    }
    return StepOutcome::failed(unknown_step_text(op));
}

} // namespace vorna::ui
