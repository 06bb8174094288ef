// The one transfer hub of the process, shared by all windows. It keeps the
// rows the Transfer Queue sheet shows and the runner's queue with its Undo
// history, and runs one job at a time.
//
// Two locks: the state lock guards the rows and the queue and is held only
// for short bookkeeping, so views can always take a snapshot; the run lock
// serialises jobs and Undo and is held while the file system works. A job
// never runs under the state lock.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/platform_trash.h"
#include "core/transfers/transfer_queue.h"
#include "core/transfers/transfer_rows.h"
#include "core/transfers/transfer_runner.h"
#include "core/transfers/transfer_undo.h"

namespace vorna::core {

class TransferHub {
public:
    TransferHub(const LocalFileSystem& fs, const PlatformTrash& trash, std::shared_ptr<const TransferJournal> journal);

    // Rows: copies and moves the user queues from any window. The rows of one
    // call form one group, undone together.
    std::vector<std::uint64_t> enqueue(const std::vector<std::string>& sources,
                                       const std::vector<std::optional<std::string>>& target_names,
                                       std::string_view destination, bool move, RowChoice choice,
                                       std::span<const PlannedStatus> statuses = {},
                                       bool delete_originals_without_trash = false);
    void promote(std::uint64_t id);
    void cancel_queued(std::uint64_t id);
    // The running row with that id stops at the next point where its copy
    // can stop, leaving the item as it was, and ends cancelled. False when no
    // such row runs.
    bool cancel_running(std::uint64_t id);
    // True when no row with that id waits for a choice (nothing was done).
    bool answer_conflict(std::uint64_t id, ConflictAnswer answer);
    // Paused, no row starts, and a running row's copy waits at its next
    // point where it can stop until the queue goes on.
    void set_paused(bool paused);
    RowsSnapshot snapshot() const;
    // Called from the thread of a running copy when it comes to a halt or
    // moves again, so that views can redraw.
    void on_halt_change(std::function<void()> changed);

    // The worker's three steps for one row, each off the main thread (the
    // first two look at the destination). `start_next` takes the next row
    // that can start and makes it the current one (none while a row runs or
    // waits for a choice, while paused, or when no row is left); the target
    // name is looked up outside the state lock. Its job runs with
    // `run_started`, which files the report for Undo; `finish_started` ends
    // the row with the job's outcome.
    struct StartedRow {
        std::uint64_t row_id = 0;
        TransferJob job;
    };
    std::optional<StartedRow> start_next();
    TransferOutcome run_started(const TransferJob& job);
    void finish_started(std::uint64_t row_id, const TransferOutcome& outcome);

    // Runs rows one after the other until none can start; returns the
    // outcomes in order.
    std::vector<TransferOutcome> run_rows();

    // Any other job (duplicate, batch rename, trash, or a copy or move whose
    // conflicts were settled before): appended to the queue, then run.
    TransferOutcome run_job(TransferJob job);
    // A group id for jobs of one user action, never one that rows use.
    std::uint64_t new_group();

    // Other file-changing work (a folder sync) runs alone, as a job does: no
    // job, row or Undo of any window runs beside it.
    template <class F>
    std::invoke_result_t<F&> run_alone(F&& work) {
        std::lock_guard run(run_mutex_);
        return work();
    }

    UndoResult undo();
    void record_copies(std::vector<CopyRecord> copies);
    // An item the user made (New Folder, a new document) is undone as a
    // copy is: sent to the Trash while it is still as it was made. Its tree
    // is read now; an item that cannot be read is not recorded.
    void record_created(std::string_view path);
    std::deque<TransferReport> history() const;

    // What keeps the file system and the Trash alive for as long as a job
    // left to its thread may still use them (a share that stopped answering
    // holds it in the kernel); without it they must outlive the hub's jobs.
    void keep_alive(std::shared_ptr<const void> owner);
    // How long a share's unanswered look makes it one that stopped
    // answering, and how long a stopped job is waited for before it is left
    // to its thread (core/fs/share_watch.h).
    struct ShareLimits {
        std::chrono::milliseconds stall{std::chrono::seconds(20)};
        std::chrono::milliseconds stop_grace{std::chrono::milliseconds(500)};
    };
    void set_share_limits(ShareLimits limits);

private:
    // Runs the job, on a thread of its own while it works on shares of the
    // desktop's bridge: a share that stops answering fails it, and a stop
    // that its thread cannot reach ends it all the same.
    TransferRun run_watched(const TransferJob& job, std::shared_ptr<const TransferJournal> journal);
    // Whether the target's name is taken, looked up while its share answers
    // (a share that stopped answering counts it free: the job's own watch
    // then fails the row with the reason).
    bool target_taken(const std::string& target) const;

    const LocalFileSystem* fs_;
    const PlatformTrash* trash_;
    mutable std::mutex state_mutex_;
    std::mutex run_mutex_;
    TransferRows rows_;
    TransferQueue queue_;
    std::shared_ptr<CopySteer> steer_; // the running row's
    std::function<void()> halt_changed_;
    std::shared_ptr<const void> owner_;
    ShareLimits share_limits_;
};

} // namespace vorna::core
