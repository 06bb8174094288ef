#include "ui/explorer/folder_sync_tasks.h"

#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

void start_folder_compare(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(view);
    if (!tool) return;
    std::optional<core::CompareJob> job = tool->start_compare(input_text(view.sheets->sheet_inputs[0]));
    cx.notify();
    if (!job) return;
    // A closed sheet leaves the comparison to finish unseen: it changes nothing on disk.
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs,
              job = std::move(*job)](kelv::AsyncApp& app) -> kelv::Task<void> {
          kelv::Task<core::SyncResult<core::CompareResult>> compared =
              app.background().spawn([fs, job] { return core::run_compare_job(*fs, job); });
          core::SyncResult<core::CompareResult> result = co_await compared;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              const std::shared_ptr<core::SyncTool> current = open_sync_tool(view);
              if (current && current->accept_comparison(job.token, job.generation, std::move(result))) cx.notify();
          });
      }).detach();
}

void start_folder_sync(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::shared_ptr<core::SyncTool> tool = open_sync_tool(view);
    if (!tool) return;
    std::optional<core::SyncJob> job = tool->start_sync(input_text(view.sheets->sheet_inputs[0]));
    cx.notify();
    if (!job) return;
    auto work = std::make_shared<FileWorkGuard>();
    cx.spawn([weak = cx.weak_entity(), fs = view.services.fs, hub = view.hub, work,
              job = std::move(*job)](kelv::AsyncApp& app) -> kelv::Task<void> {
          using Copied = core::SyncResult<std::vector<std::string>>;
          kelv::Task<Copied> syncing = app.background().spawn([fs, hub, work, job] {
              Copied copied = hub->transfers->run_alone([&] {
                  const core::SyncHistory history = [&](std::vector<core::CopyRecord> copies) {
                      hub->transfers->record_copies(std::move(copies));
                  };
                  return core::run_sync_job(*fs, history, job, hub->journal);
              });
              work->release();
              return copied;
          });
          Copied result = co_await syncing;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              const std::shared_ptr<core::SyncTool> current = open_sync_tool(view);
              if (current && current->accept_result(job.token, job.generation, result)) cx.notify();
              // What was copied shows even when the sheet has gone.
              view.dispatch({core::ScreenCommand::Refresh{}}, cx);
          });
      }).detach();
}

} // namespace vorna::ui
