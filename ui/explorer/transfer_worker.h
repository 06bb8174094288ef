// Copies and moves of every window go through the process's one transfer
// worker: `queue_transfer` (background_tasks.h) turns a request into rows of
// the hub with a shared `TransferBatch`, and the worker (started by
// `SharedHub::ensure_worker`) starts one row at a time on the main thread,
// runs its job on the background executor, ends the row, records what a
// pasted cut carried away and hands the outcome to the window that asked.
#pragma once

#include <string>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/transfer_queue.h"
#include "ui/explorer/hub_global.h"

namespace vorna::ui {

// The items that lie inside one of the folders only when letter case is
// ignored, and whose leading part spelled as in the item is that very folder
// on disk (a file system that ignores case).
std::vector<std::string> case_only_nested_items(const core::LocalFileSystem& fs, const std::vector<std::string>& items,
                                                const std::vector<std::string>& folders);

// The batch items a finished move carried away: its own item and, when that
// is a folder of the batch, the items inside it. Empty unless the job's item
// is among the completed ones.
std::vector<std::string> covered_paths(const TransferBatch& batch, const core::TransferJob& job,
                                       const std::vector<std::string>& completed);

} // namespace vorna::ui
