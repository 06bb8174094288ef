// The work behind the Compare and Sync Folders sheet. Both actions read the
// typed right folder, ask the sheet's tool for a request and run it on the
// background executor; the result comes back to the tool only while the
// sheet's opening and request are still the current ones (a closed or
// reopened sheet, or a newer request, drops it).
#pragma once

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// Compares the left folder with the typed one. Nothing starts while the
// tool's work runs or when the field holds only white space (the sheet then
// asks for a path).
void start_folder_compare(ExplorerView& view, ExplorerView::Cx& cx);

// Copies what the comparison and the options plan. A sync runs alone in the
// process's transfer hub (queued transfers of every window wait for it), its
// copies join the Undo history as one entry, and the focused pane reloads
// when it ends. Nothing starts when the typed folder is not the compared one
// (the sheet then asks for a new comparison).
void start_folder_sync(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
