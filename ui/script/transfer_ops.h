// The steps that move files through the process's transfer queue as a user
// would: queue copies and moves, pause the queue, cancel, prioritise and
// answer a row, show the Transfer Queue sheet; and the steps that take the
// window somewhere (a place, the storage view) or act on its clipboard.
// Every place a queued move takes from or puts into must lie inside the
// run's root folder.
#pragma once

#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "goto", "storage", "transfers", "move_here", "transfer_pause",
// "transfer_enqueue", "transfer_cancel", "transfer_prioritize",
// "transfer_resolve"; not_mine for any other name.
StepOutcome transfer_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                           kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
