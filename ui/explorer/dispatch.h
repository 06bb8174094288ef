// The road from a user action to the window's reducer: `ExplorerView::dispatch`
// brings the window's clipboard in line with the system's before a paste,
// then runs the reducer and carries out its effects.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// A paste after the system clipboard was read (or given up on); `present`
// holds the read paths that still lead somewhere, looked at off the window thread.
void finish_paste(ExplorerView& view, core::ScreenCommand command,
                  std::optional<std::expected<core::FileClipboardContent, core::FileClipboardError>> read,
                  const std::vector<std::string>& present, ExplorerView::Cx& cx);
void run_reducer(ExplorerView& view, core::ScreenCommand command, ExplorerView::Cx& cx);

} // namespace vorna::ui
