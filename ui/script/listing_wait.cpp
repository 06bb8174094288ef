#include "ui/script/listing_wait.h"

#include "ui/explorer/context_commands.h"
#include "ui/script/script_access.h"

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
    ScriptAccess<void> reloaded = update_script_view(call.app, call.view, [](ExplorerView& view, ExplorerView::Cx& cx) {
        run_context_command(view, core::ContextCommand(core::ContextCommand::Reload), ContextMenuTarget::Background,
                            cx);
    });
    if (!reloaded) co_return StepOutcome::failed(reloaded.error());
    kelv::Task<StepOutcome> wait = ui_script_wait_listing(call.app, call.view);
    co_return co_await wait;
}

} // namespace vorna::ui
