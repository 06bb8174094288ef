// The Clean Up Caches sheet: the cache and build-output folders found in the
// focused folder and the home folder, to choose from and send to the Trash
// (after a second press) or to keep off the list for good. Its state is one
// session per opening, shared by the open sheet's copies: a new opening
// starts afresh, and closing the sheet ends the session and drops its scan.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/storage/cleanup_model.h"
#include "kelv/executor/task.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

struct CleanupSession {
    core::CleanupModel model;
    std::optional<kelv::Task<void>> scan; // held, so that the session's end drops it
};

// Opens the sheet for the focused pane's folder and starts its scan there
// and in the home folder; nothing when the pane shows no folder.
void open_cleanup_sheet(ExplorerView& view, SheetCx& cx);

// The session of the view's open sheet; none while it is not open.
std::shared_ptr<CleanupSession> open_cleanup_session(const ExplorerView& view);

// What the sheet's controls do. Choosing a candidate asks for the move's
// confirmation anew.
void choose_cleanup_candidate(CleanupSession& session, const core::CleanupCandidate& candidate);
void keep_cleanup_choice(ExplorerView& view, CleanupSession& session);
// The move-to-Trash button: the first press asks for confirmation; the
// confirmed one closes the sheet and starts the move, whose paths it gives.
std::optional<core::TrashRun> press_cleanup_trash(ExplorerView& view, CleanupSession& session, SheetCx& cx);

} // namespace vorna::ui

namespace vorna::ui::sheet {

struct Cleanup {
    std::shared_ptr<CleanupSession> session; // none: nothing is drawn

    static constexpr std::string_view name = "cleanup";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
