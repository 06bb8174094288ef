// The transfer runner's state: jobs waiting to run and the history of what
// finished jobs did, newest last, which Undo reverses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/batch_rename/batch_rename.h"
#include "core/fs/copy_steer.h"
#include "core/fs/dir_handle.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_record.h"
#include "core/transfers/file_operation.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_issue.h"

namespace vorna::core {

using transfer_recovery::SourceItem;

struct TransferJob {
    FileOperation operation;
    std::uint64_t id = 0;
    // Jobs of one user action share a group; their reports merge into one
    // history entry, so one Undo reverses all of them.
    std::optional<std::uint64_t> group;
    // Items whose path equals one of these byte for byte are re-checked
    // against the identity captured when the request was made.
    std::vector<std::pair<std::string, SourceItem>> planned;
    // Pauses or stops a copy between its steps; none for a job nobody steers.
    std::shared_ptr<CopySteer> steer;
};

// The result of one job, in words ready for the user.
// An item the Trash could not take for want of one on its volume, as it was
// when the Trash refused it: the window offers to delete it in place, and
// deletes it only while it is still that item.
struct NoTrashItem {
    std::string path;
    std::string fingerprint;             // as LocalFileSystem::fingerprint gives it
    std::optional<std::string> identity; // as LocalFileSystem::identity gives it
    bool operator==(const NoTrashItem&) const = default;
};

struct TransferOutcome {
    std::vector<std::string> created;
    std::vector<std::string> skipped;
    std::vector<std::pair<std::string, TransferIssue>> failures;
    std::vector<std::pair<std::string, TransferIssue>> notices;
    std::vector<std::string> originals_kept;
    std::vector<std::pair<std::string, std::string>> moved;
    std::vector<std::pair<std::string, std::string>> copied; // (source, copy) of copies left beside their source
    std::vector<NoTrashItem> no_trash; // items the Trash could not take: their volume has none (also failures)
    std::uint64_t job_id = 0;
    std::uint8_t job_class = 0;
    // Its steer stopped it: the item being copied was left as before, the
    // items after it were not started.
    bool stopped = false;
};

struct CopyRecord {
    std::string path;
    std::optional<TreeManifest> manifest;
    bool operator==(const CopyRecord&) const = default;
};

// A move that copied and then sent its original to the Trash.
struct TrashedMove {
    TrashTicket original;
    std::optional<TreeManifest> copy_manifest;
    std::string copy_path;
    bool operator==(const TrashedMove&) const = default;
};

// A copy an Undo set aside in a work folder and could not put back.
struct PendingCopy {
    std::string path; // inside the work folder
    std::optional<TreeManifest> manifest;
    std::optional<std::string> original; // the item the copy must still equal
    bool operator==(const PendingCopy&) const = default;
};

// A move through the Trash whose original is back but whose copy is not yet gone.
struct PendingPair {
    std::string original;
    std::string copy;
    std::optional<TreeManifest> manifest;
    bool operator==(const PendingPair&) const = default;
};

// A work folder holding a pending copy, with its kind and creation time when made.
struct HeldAside {
    std::string folder;
    std::optional<std::string> prefix;
    bool operator==(const HeldAside&) const = default;
};

// What Undo must reverse for one job (or one group of jobs).
struct TransferReport {
    std::optional<std::uint64_t> group;
    std::vector<RenameStep> renames;
    std::vector<CopyRecord> copies;
    std::vector<TrashTicket> trashed;
    std::vector<TrashedMove> moved_through_trash;
    // Filled only by Undo: what it had to leave for a later Undo.
    std::vector<PendingCopy> pending_copies;
    std::vector<PendingPair> pending_pairs;
    std::vector<HeldAside> held_aside;
    // Originals of a move deleted for good (their volume has no Trash), even
    // in part: nothing can bring them back, so the entry is a step Undo
    // cannot reverse, and stops at.
    std::vector<std::string> deleted_for_good;
    std::uint8_t job_class = 0;

    // Renames, copies, trashed, moves through the Trash, the two pending
    // lists and the originals deleted for good.
    bool has_records() const;
    void append(TransferReport&& other);
    bool operator==(const TransferReport&) const = default;
};

inline constexpr std::size_t transfer_history_limit = 50;

struct TransferQueue {
    std::deque<TransferJob> jobs;
    std::deque<TransferReport> history; // oldest first
    std::uint64_t next_job_id = 0;
    std::shared_ptr<const TransferJournal> journal;

    // Stamps the job with the next id and appends it; returns the id.
    std::uint64_t push(TransferJob job);
    // Files a finished job's report: dropped when empty, merged into the
    // newest entry of the same group, otherwise appended.
    void file_report(TransferReport report);
    // Copies made by another tool, recorded so that Undo removes them too.
    void record_copies(std::vector<CopyRecord> copies);
    void push_history(TransferReport report);
};

} // namespace vorna::core
