#include "ui/script/listing_wait.h"

#include "ui/explorer/context_commands.h"
#include "ui/script/script_access.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

namespace {

struct ListingProbe {
    bool busy = false;
    std::optional<std::string> error;
};

ListingProbe probe_listing(const ExplorerView& view) {
    const core::PaneSnapshot pane = view.focused_pane(false);
    return {.busy = pane.waiting || pane.loading, .error = pane.error};
}

} // namespace

kelv::Task<StepOutcome> ui_script_wait_listing(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view) {
    kelv::Task<StepOutcome> wait = poll_script_condition(
        app, listing_wait_period, listing_wait_limit,
        [app, view](ScriptDuration) mutable -> std::optional<StepOutcome> {
            ScriptAccess<ListingProbe> probe =
                update_script_view(app, view, [](ExplorerView& v, ExplorerView::Cx&) { return probe_listing(v); });
            if (!probe) return StepOutcome::failed(probe.error());
            if (probe->busy) return std::nullopt;
            if (probe->error) return StepOutcome::failed(std::string(listing_wait_text::failed) + *probe->error);
            return StepOutcome::done();
        },
        std::string(listing_wait_text::not_finished));
    co_return co_await wait;
}

kelv::Task<StepOutcome> run_reload_step(StepCall call) {
    // A folder the New Folder sheet is still making in the background comes
    // first: the reload is to show it.
    kelv::Task<StepOutcome> made = poll_script_condition(
        call.app, listing_wait_period, listing_wait_limit,
        [app = call.app, view = call.view](ScriptDuration) mutable -> std::optional<StepOutcome> {
            ScriptAccess<bool> making = update_script_view(
                app, view, [](ExplorerView& v, ExplorerView::Cx&) { return v.sheets->folder_being_made; });
            if (!making) return StepOutcome::failed(making.error());
            if (*making) return std::nullopt;
            return StepOutcome::done();
        },
        std::string(listing_wait_text::not_finished));
    StepOutcome made_outcome = co_await made;
    if (!made_outcome.ok()) co_return made_outcome;
    ScriptAccess<void> reloaded = update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx& cx) {
        run_context_command(view, core::ContextCommand(core::ContextCommand::Reload), ContextMenuTarget::Background,
                            cx);
    });
    if (!reloaded) co_return StepOutcome::failed(reloaded.error());
    kelv::Task<StepOutcome> wait = ui_script_wait_listing(call.app, call.view);
    co_return co_await wait;
}

} // namespace vorna::ui
