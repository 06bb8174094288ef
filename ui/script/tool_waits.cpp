#include "ui/script/tool_waits.h"

#include <fmt/format.h>

#include "ui/script/check_forms.h"
#include "ui/script/cleanup_ops.h"
#include "ui/script/script_access.h"
#include "ui/script/sync_ops.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

namespace {

constexpr ScriptDuration tool_wait_period{100};
constexpr ScriptDuration tool_wait_timeout{15'000};

using ToolLook = std::expected<bool, std::string>;

// The loop of the three waits: the look runs on the view each period.
template <class Look> kelv::Task<StepOutcome> wait_for_tool(StepCall call, Look look) {
    const std::optional<std::uint64_t> limit = ScriptStep(&call.step).count_arg("timeout_ms");
    const ScriptDuration timeout = limit ? ScriptDuration(static_cast<ScriptDuration::rep>(*limit)) : tool_wait_timeout;
    kelv::Task<StepOutcome> wait = poll_script_condition(
        call.app, tool_wait_period, timeout,
        [app = call.app, view = call.view, look](ScriptDuration elapsed) mutable -> std::optional<StepOutcome> {
            ScriptAccess<ToolLook> looked = update_script_view(app, view, look);
            if (!looked) return StepOutcome::failed(looked.error());
            if (!*looked) return StepOutcome::failed(looked->error());
            if (!**looked) return std::nullopt;
            return StepOutcome::done(fmt::format("{}ms", elapsed.count()));
        },
        call.op + std::string(tool_wait_text::not_finished));
    co_return co_await wait;
}

ToolLook sync_finished(ExplorerView& view, ExplorerView::Cx&) {
    // The tool changes on the window thread only, where this look runs too.
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(view);
    if (!tool) return std::unexpected(std::string(sync_ops_text::not_open));
    return !tool->busy;
}

ToolLook cleanup_scanned(ExplorerView& view, ExplorerView::Cx&) {
    const std::shared_ptr<CleanupSession> session = open_cleanup_session(view);
    if (!session) return std::unexpected(std::string(cleanup_ops_text::not_open));
    return session->model.scan_result != nullptr;
}

} // namespace

std::expected<bool, std::string> look_for_treemap(ExplorerView& view, const std::optional<std::string>& path,
                                                  ExplorerView::Cx& cx) {
    const StorageTreemap treemap = storage_treemap(view, cx.app());
    const std::optional<std::string> shown = view.focused_folder();
    const std::optional<std::string>& target = path ? path : shown;
    if (!target) return false;
    // The measurement of the target counts from its start: a look while it
    // runs waits for it rather than starting it again.
    if (treemap.folder && script_paths_equal(*treemap.folder, *target)) {
        if (treemap.error) return std::unexpected(*treemap.error);
        return treemap.blocks && !treemap.blocks->empty();
    }
    if (view.storage_view) {
        // The pane's own spelling, so that the view, which follows the
        // pane, takes the measurement as its own.
        start_storage_scan(view, shown && script_paths_equal(*shown, *target) ? *shown : *target, cx);
    }
    return false;
}

kelv::Task<StepOutcome> run_wait_sync_step(StepCall call) {
    return wait_for_tool(std::move(call), sync_finished);
}

kelv::Task<StepOutcome> run_wait_cleanup_step(StepCall call) {
    return wait_for_tool(std::move(call), cleanup_scanned);
}

kelv::Task<StepOutcome> run_wait_treemap_step(StepCall call) {
    std::optional<std::string> path = ScriptStep(&call.step).path_arg("path", call.root);
    if (path && path->empty()) path.reset();
    return wait_for_tool(std::move(call), [path = std::move(path)](ExplorerView& view, ExplorerView::Cx& cx) {
        return look_for_treemap(view, path, cx);
    });
}

} // namespace vorna::ui
