#include "ui/script/treemap_ops.h"

#include "ui/script/view_step.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

namespace {

StepOutcome enter_block(ViewStep& call) {
    std::optional<std::string> name = call.text("name");
    if (!name) return StepOutcome::failed("name이 없습니다");
    std::expected<std::string, std::string> entered = treemap_enter(call.view, *name, call.cx);
    if (!entered) return StepOutcome::failed(std::move(entered.error()));
    return StepOutcome::done(std::move(*entered));
}

StepOutcome go_back(ViewStep& call) {
    call.view.dispatch({core::ScreenCommand::GoBack{}}, call.cx);
    return StepOutcome::done();
}

constexpr ViewOpRow treemap_ops[] = {
    {"treemap_enter", enter_block},
    {"treemap_back", go_back},
};

} // namespace

StepOutcome treemap_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(treemap_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
