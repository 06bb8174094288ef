#include "ui/script/view_ops.h"

#include <fmt/format.h>

#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/script/script_access.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

constexpr ScriptDuration default_sleep{500};
constexpr ScriptDuration idle_period{100};
constexpr ScriptDuration default_idle_timeout{15'000};
constexpr ScriptDuration dialog_period{100};
constexpr ScriptDuration dialog_limit{5'000};

ScriptDuration milliseconds_arg(const StepCall& call, std::string_view key, ScriptDuration fallback) {
    const std::optional<std::uint64_t> count = ScriptStep(&call.step).count_arg(key);
    return count ? ScriptDuration(static_cast<ScriptDuration::rep>(*count)) : fallback;
}

// The sheets whose first field a scenario types into: the name dialogs and
// the Compare and Sync sheet's right folder.
bool is_name_dialog(const std::optional<Sheet>& sheet) {
    return sheet && (sheet->is<sheet::NewFolder>() || sheet->is<sheet::SaveWorkspace>() || sheet->is<sheet::Rename>() ||
                     sheet->is<sheet::CompareSync>());
}

} // namespace

bool archive_work_idle(const ExplorerView& view) {
    if (!view.archive->archive_jobs.empty() || (view.sheet && view.sheet->is<sheet::ArchiveProgress>())) return false;
    return !view.archive->sheet || !view.archive->sheet->busy;
}

bool set_name_dialog_text(ExplorerView& view, const std::string& text, ExplorerView::Cx& cx) {
    if (!is_name_dialog(view.sheet) || !view.sheets->sheet_inputs[0]) return false;
    view.sheets->sheet_inputs[0]->set_text(text);
    cx.notify();
    return true;
}

kelv::Task<StepOutcome> run_sleep_step(StepCall call) {
    const ScriptDuration duration = milliseconds_arg(call, "ms", default_sleep);
    if (duration.count() > 0) co_await call.app.timer(duration);
    co_return StepOutcome::done(fmt::format("{}ms", duration.count()));
}

kelv::Task<StepOutcome> run_wait_idle_step(StepCall call) {
    kelv::Task<StepOutcome> wait = poll_script_condition(
        call.app, idle_period, milliseconds_arg(call, "timeout_ms", default_idle_timeout),
        [app = call.app, view = call.view](ScriptDuration elapsed) mutable -> std::optional<StepOutcome> {
            ScriptAccess<bool> idle =
                update_script_view(app, view, [](ExplorerView& v, ExplorerView::Cx&) { return archive_work_idle(v); });
            if (!idle) return StepOutcome::failed(idle.error());
            if (!*idle) return std::nullopt;
            return StepOutcome::done(fmt::format("{}ms", elapsed.count()));
        },
        std::string(view_ops_text::work_not_finished));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_dialog_text_step(StepCall call) {
    std::optional<std::string> text = ScriptStep(&call.step).path_arg("text", call.root);
    if (!text) co_return StepOutcome::failed(std::string(view_ops_text::no_text));
    kelv::Task<StepOutcome> wait = poll_script_condition(
        call.app, dialog_period, dialog_limit,
        [app = call.app, view = call.view, text = *text](ScriptDuration) mutable -> std::optional<StepOutcome> {
            ScriptAccess<bool> set = update_script_view_in_window(
                app, view, [&](ExplorerView& v, kelv::Window&, ExplorerView::Cx& cx) {
                    return set_name_dialog_text(v, text, cx);
                });
            if (!set) return StepOutcome::failed(set.error());
            if (!*set) return std::nullopt;
            return StepOutcome::done(text);
        },
        std::string(view_ops_text::no_input));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_index_pattern_add_step(StepCall call) {
    ScriptAccess<void> added = update_script_view_in_window(
        call.app, call.view,
        [](ExplorerView& view, kelv::Window&, ExplorerView::Cx& cx) { add_index_exclusion_from_input(view, cx); });
    co_return added ? StepOutcome::done() : StepOutcome::failed(added.error());
}

} // namespace vorna::ui
