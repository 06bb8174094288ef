// The two state files a window writes whenever its reducer asks:
// workspace.json (its panes, tabs and histories) and view-state.json (how
// each folder is shown).
#pragma once

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void persist_workspace(ExplorerView& view);
void persist_view_state(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
