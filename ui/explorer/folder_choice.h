// Asking the user for folders or a file: the desktop's chooser, or, where the
// portal that shows it cannot be reached, the sheet that takes a typed path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

using FoldersChosen = std::function<void(ExplorerView&, const std::vector<std::string>&, ExplorerView::Cx&)>;

// Runs `chosen` on the main thread with the folders picked; nothing when
// the user cancels. `prompt` is the chooser's title.
void choose_folders(std::string prompt, bool multiple, FoldersChosen chosen, ExplorerView::Cx& cx);
// The same for one file, handed over as a list of one.
void choose_file(std::string prompt, FoldersChosen chosen, ExplorerView::Cx& cx);

} // namespace vorna::ui
