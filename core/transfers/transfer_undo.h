// Undo of the newest entry of the transfer history. Renames go back, copies a
// transfer made go to the Trash while they are unchanged, items it sent to the
// Trash come back. Nothing is deleted outright and nothing is overwritten:
// whatever cannot be reversed now stays in the report, which returns to the
// history for a later Undo.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

struct UndoOutcome {
    std::vector<std::string> pending; // copies still waiting in work folders
    std::vector<std::string> warnings;
    std::uint64_t done = 0;
    std::uint64_t left = 0; // records still in the report; 0 when it was used up
    // (from, to): items put back at their earlier paths, in the order it was
    // done, for the labels that follow items.
    std::vector<std::pair<std::string, std::string>> moved;
    std::uint8_t job_class = 0;
    // The folders whose contents the undone entry changed, each once: the
    // parents of the items it put back, sent to the Trash or brought back.
    std::vector<std::string> folders;
};

struct NothingToUndo {};

using UndoResult = std::variant<UndoOutcome, NothingToUndo, TransferIssue>;

UndoResult undo_last_transfer(TransferQueue& queue, const LocalFileSystem& fs, const PlatformTrash& trash);

// The second half of undoing a move through the Trash, once the original is
// back: the copy goes to the Trash when it still equals the original.
// Whatever cannot be finished is appended to the lists. With a journal, the
// copy's set-aside folder is recorded for the recovery while the copy is in it.
void undo_moved_pair(const PlatformTrash& trash, const LocalFileSystem& fs, const std::string& original,
                     const std::string& copy, const std::optional<TreeManifest>& manifest,
                     std::vector<PendingCopy>& pending_copies, std::vector<HeldAside>& held_aside,
                     std::vector<PendingPair>& new_pairs, std::vector<std::string>& warnings,
                     const std::shared_ptr<const TransferJournal>& journal = nullptr);

} // namespace vorna::core
