// Carrying out copies, moves, duplicates, batch renames and moves to the
// Trash, item by item. Nothing is ever overwritten: a taken name fails, is
// skipped or gets a numbered name. A copy is built in a work folder inside
// the destination, compared with its source, and only then renamed into
// place, with a recovery record covering every step; a move that has to copy
// sends its original to the Trash only after comparing it once more (or,
// where no Trash can take it and the user agreed, deletes it for good).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/job_pace.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

struct TransferRun {
    TransferOutcome outcome;
    TransferReport report;
};

// Runs one job, asking its steer before each item whether to go on. Touches
// no queue state, so the caller may run it without holding the lock that
// guards the queue. With `so_far`, what each finished item did is handed
// there too, for a caller that may stop waiting for the job.
TransferRun run_transfer_job(const TransferJob& job, const LocalFileSystem& fs, const PlatformTrash& trash,
                             std::shared_ptr<const TransferJournal> journal,
                             std::shared_ptr<JobSoFar> so_far = nullptr);

// Takes the job at the front, runs it and files its report; none when the
// queue is empty.
std::optional<TransferOutcome> run_next_transfer_job(TransferQueue& queue, const LocalFileSystem& fs,
                                                     const PlatformTrash& trash);

// How a move that had to copy removes its original.
enum class OriginalRemoval : std::uint8_t {
    Trash,               // through the Trash; one it cannot take stays
    DeleteWithoutTrash, // the same, but one no Trash can take is deleted for good (the user agreed)
};

// One item of a copy, move or duplicate; appends to the outcome and report.
void transfer_item(const LocalFileSystem& fs, const PlatformTrash& trash,
                   const std::shared_ptr<const TransferJournal>& journal, const std::optional<SourceItem>& planned,
                   std::string_view item, std::string_view destination, const std::optional<std::string>& new_name,
                   bool move, ConflictChoice choice, TransferOutcome& outcome, TransferReport& report,
                   const CopySteer* steer = nullptr, OriginalRemoval removal = OriginalRemoval::Trash);

// The items that do not lie inside another chosen folder, in their order.
std::vector<std::string> drop_nested_items(const LocalFileSystem& fs, const std::vector<std::string>& items);
// The same, with those of them that are folders themselves (a link is not).
struct TopLevelItems {
    std::vector<std::string> items;
    std::vector<std::string> folders;
};
TopLevelItems top_level_items(const LocalFileSystem& fs, const std::vector<std::string>& items);
// The items whose name already exists in the destination, in their order.
std::vector<std::string> conflicting_items(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                           std::string_view destination);
// The operation's items that neither failed nor were skipped.
std::vector<std::string> transferred_items(const FileOperation& operation, const TransferOutcome& outcome);
// The folders a view must reload after the operation.
std::vector<std::string> refresh_folders_for(const FileOperation& operation);

} // namespace vorna::core
