// The effect executor: where a reducer decision becomes a side effect, and
// the window's state those effects keep between dispatches (the redirected
// paste, the running operations, the listing's tags, what the window
// believes of the system clipboard, the start-up recovery's report).
#pragma once

#include <functional>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/listing_sort.h"
#include "core/transfer/recovery_run.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/parked_sessions.h"

namespace vorna::ui {

// A paste turned into a move, or sent to another folder, for one dispatch.
struct PendingOperation {
    core::OperationKind kind = core::OperationKind::Move;
    std::optional<std::string> destination;
};

struct EffectsState {
    std::optional<PendingOperation> pending_operation;
    std::uint64_t running_operations = 0;
    std::shared_ptr<const core::TagsByPathKey> listing_tags = std::make_shared<core::TagsByPathKey>();
    bool clipboard_matches_system = false;
    bool clipboard_from_system = false;
    std::uint64_t pastes_waiting = 0; // pastes waiting for the system clipboard's answer
    std::uint64_t clipboard_write = 0; // the number of this window's last write to the system clipboard
    // Copies and moves whose taken names were looked for off the window thread,
    // and those whose answer (the question, or the transfer) has landed.
    std::uint64_t conflict_checks_started = 0;
    std::uint64_t conflict_checks_ended = 0;
    std::optional<core::RecoveryReport> recovery_summary; // what the start-up check of unfinished transfers did
};

void apply_effect(ExplorerView& view, core::ScreenEffect effect, ExplorerView::Cx& cx);
void run_file_operation(ExplorerView& view, core::FileOperation operation, ExplorerView::Cx& cx,
                        std::optional<std::uint64_t> held = std::nullopt);
void move_here(ExplorerView& view, ExplorerView::Cx& cx);
void adopt_session(ExplorerView& view, ParkedSession session, ExplorerView::Cx& cx);
void open_item(ExplorerView& view, const std::string& path, ExplorerView::Cx& cx);
// Hands the item to the desktop's opener; the error when it cannot be
// started. `later` runs on the window, if it is still open, with what to
// say in its language when the opener ends without opening the item, which
// may be long after.
using OpenRefused = std::function<void(ExplorerView&, std::string detail, ExplorerView::Cx&)>;
std::expected<void, base::OsError> open_with_desktop(ExplorerView& view, const std::string& path, OpenRefused later,
                                                    ExplorerView::Cx& cx);
void set_system_clipboard(ExplorerView& view, core::ScreenEffect::SetSystemClipboard effect, ExplorerView::Cx& cx);
// The window's side of a finished write to the system clipboard.
void finish_clipboard_write(ExplorerView& view, const std::expected<void, std::string>& written, ExplorerView::Cx& cx);
void record_recent(ExplorerView& view, const std::string& path);
void confirm_delete_permanently(ExplorerView& view, const std::vector<std::string>& paths, ExplorerView::Cx& cx);
// Reports failed items of a finished operation and hands it back to the reducer.
void apply_operation_outcome(ExplorerView& view, const std::optional<core::TransferOutcome>& outcome,
                             core::OperationKind kind, std::vector<std::string> folders, ExplorerView::Cx& cx);

} // namespace vorna::ui
