// The window's one-time steps at start-up: the folder-access question, the
// look for FFmpeg, the offer of the search downloads, the default-file-manager
// question and the start of the index.
#pragma once

#include <optional>

#include "kelv/executor/task.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

struct StartUpPrompts {
    bool following_access_question = false; // a task looks again while start-up is held
    std::optional<kelv::Task<void>> ffmpeg_recheck; // the look for FFmpeg shortly after the view opens
};

// The window's one-time steps once the folder-access question lets the
// index start: the default-file-manager question, then the index. Safe
// to call any number of times; the steps run once. The navigation bar
// asks for it while `startup_prompts_done` is unset.
void advance_startup_prompts(ExplorerView& view, ExplorerView::Cx& cx);
// The access question's buttons: "Later" gives true.
void answer_access_question(ExplorerView& view, bool later, ExplorerView::Cx& cx);
// Opens the default-file-manager question when it is due: once per run,
// after the start-up offer of the downloads, over no sheet and no access
// question, never in a scripted run; where the separate panel program that
// guides the first run is installed, only once that guide was answered or
// folders are indexed.
void maybe_ask_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx);
// The question's buttons; nothing when another sheet replaced it.
void accept_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx);
void decline_default_file_manager(ExplorerView& view, ExplorerView::Cx& cx);
// Puts the earlier default file manager back (the application menu's
// entry while the program is the default); a failure is told in a window.
void restore_default_file_manager(kelv::App& app);

} // namespace vorna::ui
