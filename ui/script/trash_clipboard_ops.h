// The steps on the desktop's Trash, the system file clipboard and the
// volumes: restore or purge the Trash items selected in the focused pane,
// count the Trash, put files on the system clipboard as copied or cut, and
// make sure a place that may not be ejected is refused.
#pragma once

#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "trash_restore", "trash_purge", "probe_trash", "try_eject"; not_mine for
// any other name. Restoring and purging act only on a selection inside the
// Trash or the run's root folder.
StepOutcome trash_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                        kelv::Window& window, ExplorerView::Cx& cx);

// "os_clipboard_files": "paths" (a list or one text) and "cut"; the write
// runs off the window thread, after every earlier write of the process.
kelv::Task<StepOutcome> run_os_clipboard_files_step(StepCall call);

} // namespace vorna::ui
