#include "ui/script/sync_ops.h"

#include <array>
#include <utility>

#include "ui/explorer/folder_sync_tasks.h"
#include "ui/script/view_step.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

constexpr std::array<std::pair<std::string_view, core::SyncDirection>, 3> sync_mode_names = {{
    {"left_to_right", core::SyncDirection::LeftToRight},
    {"right_to_left", core::SyncDirection::RightToLeft},
    {"bidirectional", core::SyncDirection::BothWays},
}};

StepOutcome sync_not_open() {
    return StepOutcome::failed(std::string(sync_ops_text::not_open));
}

StepOutcome sync_open(ViewStep& call) {
    open_sheet(call.view, sheet::CompareSync{}, call.cx);
    if (!open_sync_tool(call.view)) return StepOutcome::failed(std::string(sync_ops_text::not_opened));
    return StepOutcome::done();
}

StepOutcome sync_mode(ViewStep& call) {
    std::optional<std::string> mode = call.text("mode");
    if (!mode) return StepOutcome::failed(std::string(sync_ops_text::no_mode));
    const auto known = std::ranges::find(sync_mode_names, std::string_view(*mode),
                                         &std::pair<std::string_view, core::SyncDirection>::first);
    if (known == sync_mode_names.end()) return StepOutcome::failed(std::string(sync_ops_text::unknown_mode) + *mode);
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(call.view);
    if (!tool) return sync_not_open();
    if (tool->busy) return StepOutcome::failed(std::string(sync_ops_text::mode_while_busy));
    set_sync_direction(call.view, known->second, call.cx);
    return StepOutcome::done(std::move(*mode));
}

StepOutcome sync_compare(ViewStep& call) {
    if (!open_sync_tool(call.view)) return sync_not_open();
    start_folder_compare(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome sync_apply(ViewStep& call) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(call.view);
    if (!tool) return sync_not_open();
    if (tool->busy) return StepOutcome::failed(std::string(sync_ops_text::still_busy));
    if (!tool->comparison) return StepOutcome::failed(std::string(sync_ops_text::not_compared));
    if (tool->planned_count() == 0) return StepOutcome::failed(std::string(sync_ops_text::nothing_planned));
    start_folder_sync(call.view, call.cx);
    return StepOutcome::done();
}

StepOutcome sync_copy_conflicts(ViewStep& call) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(call.view);
    if (!tool) return sync_not_open();
    if (tool->busy) return StepOutcome::failed(std::string(sync_ops_text::option_while_busy));
    toggle_sync_conflict_copies(call.view, call.cx);
    return StepOutcome::done();
}

constexpr ViewOpRow sync_ops[] = {
    {"sync_open", sync_open},
    {"sync_mode", sync_mode},
    {"sync_compare", sync_compare},
    {"sync_apply", sync_apply},
    {"sync_copy_conflicts", sync_copy_conflicts},
};

} // namespace

StepOutcome sync_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(sync_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
