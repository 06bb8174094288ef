// The window's background work: listings, Undo, file operations, copies and
// moves with the look for their taken names, and the recovery of transfers
// an earlier run left unfinished. Each comes back through the view's weak
// handle; a closed window drops the result.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/probes/path_inside.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void start_listing_task(ExplorerView& view, core::ScreenEffect effect, ExplorerView::Cx& cx);
void on_listing(ExplorerView& view, core::ScreenCommand result, ExplorerView::Cx& cx);
void start_undo_task(ExplorerView& view, ExplorerView::Cx& cx);
void start_file_operation_task(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx);
// Queues a copy or move in the process's one transfer hub (transfer_worker.cpp).
void queue_transfer(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx,
                    std::optional<platform::CheckedFolder> checked_destination = std::nullopt);
// Looks for the copy's or move's taken names in the background, then asks about them or starts it.
void start_conflict_check(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx);
// Off the window thread, whether a move's originals lie where no Trash can
// take them: then the move asks whether they may be deleted for good once
// copied (and runs only when agreed); otherwise it is queued at once.
void start_trash_check(ExplorerView& view, core::FileOperation operation, std::optional<std::uint64_t> held,
                       ExplorerView::Cx& cx);
// The recovery of transfers an earlier run left unfinished, on a background
// task: when the window opens, and again whenever a share is mounted (its
// transfers wait for it). Its report, when there is one, is shown.
void start_recovery_task(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
