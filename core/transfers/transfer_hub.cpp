#include "core/transfers/transfer_hub.h"

#include <algorithm>

#include "core/fs/desktop_bridge.h"
#include "core/fs/share_watch.h"
#include "core/transfers/transfer_runner.h"
#include "core/transfers/tree_manifest.h"

namespace vorna::core {

TransferHub::TransferHub(const LocalFileSystem& fs, const PlatformTrash& trash,
                         std::shared_ptr<const TransferJournal> journal)
    : fs_(&fs), trash_(&trash) {
    queue_.journal = std::move(journal);
}

std::vector<std::uint64_t> TransferHub::enqueue(const std::vector<std::string>& sources,
                                                const std::vector<std::optional<std::string>>& target_names,
                                                std::string_view destination, bool move, RowChoice choice,
                                                std::span<const PlannedStatus> statuses,
                                                bool delete_originals_without_trash) {
    std::lock_guard lock(state_mutex_);
    return core::enqueue(rows_, *fs_, sources, target_names, destination, move, choice, statuses,
                         delete_originals_without_trash);
}

void TransferHub::promote(std::uint64_t id) {
    std::lock_guard lock(state_mutex_);
    core::promote(rows_, id);
}

void TransferHub::cancel_queued(std::uint64_t id) {
    std::lock_guard lock(state_mutex_);
    core::cancel_queued(rows_, id);
}

bool TransferHub::answer_conflict(std::uint64_t id, ConflictAnswer answer) {
    std::lock_guard lock(state_mutex_);
    return core::answer_conflict(rows_, id, answer);
}

bool TransferHub::cancel_running(std::uint64_t id) {
    std::lock_guard lock(state_mutex_);
    if (!rows_.active || rows_.active->id != id || rows_.active->state != RowState::Running || !steer_) return false;
    steer_->stop();
    return true;
}

void TransferHub::set_paused(bool paused) {
    std::shared_ptr<CopySteer> steer;
    {
        std::lock_guard lock(state_mutex_);
        rows_.paused = paused;
        steer = steer_;
    }
    // Outside the lock: a halting copy calls back into snapshot.
    if (steer) steer->set_paused(paused);
}

RowsSnapshot TransferHub::snapshot() const {
    std::shared_ptr<CopySteer> steer;
    RowsSnapshot copy;
    {
        std::lock_guard lock(state_mutex_);
        copy = core::snapshot(rows_);
        steer = steer_;
    }
    copy.moving = rows_running(copy) && !(steer && steer->halted());
    return copy;
}

void TransferHub::on_halt_change(std::function<void()> changed) {
    std::lock_guard lock(state_mutex_);
    halt_changed_ = std::move(changed);
}

std::uint64_t TransferHub::new_group() {
    // Rows use their batch number as group; drawing from the same counter
    // keeps every group id apart.
    std::lock_guard lock(state_mutex_);
    return ++rows_.batch_counter;
}

std::optional<TransferHub::StartedRow> TransferHub::start_next() {
    std::unique_lock lock(state_mutex_);
    std::optional<RunRequest> request;
    for (;;) {
        // The look may wait on a share: the views' snapshots must not.
        const std::optional<TargetLook> look = next_target_look(rows_);
        std::optional<bool> taken;
        if (look) {
            lock.unlock();
            taken = target_taken(look->target);
            lock.lock();
        }
        bool unanswered = false;
        request = core::take_next(rows_, [&](std::uint64_t row_id, const std::string&) -> std::optional<bool> {
            if (look && row_id == look->row_id) return taken;
            unanswered = true;
            return std::nullopt;
        });
        // Otherwise the rows changed while the name was looked up, or the
        // row looked at ended without starting: the next one is looked at.
        if (request || !unanswered) break;
    }
    if (!request) return std::nullopt;
    StartedRow started{.row_id = request->row_id, .job = job_for(*request, rows_.active->batch)};
    started.job.id = ++queue_.next_job_id;
    steer_ = std::make_shared<CopySteer>();
    if (halt_changed_) steer_->on_change(halt_changed_);
    started.job.steer = steer_;
    return started;
}

TransferOutcome TransferHub::run_started(const TransferJob& job) {
    std::lock_guard run(run_mutex_);
    std::shared_ptr<const TransferJournal> journal;
    {
        std::lock_guard lock(state_mutex_);
        journal = queue_.journal;
    }
    TransferRun done = run_watched(job, std::move(journal));
    std::lock_guard lock(state_mutex_);
    queue_.file_report(std::move(done.report));
    return std::move(done.outcome);
}

void TransferHub::finish_started(std::uint64_t row_id, const TransferOutcome& outcome) {
    std::lock_guard lock(state_mutex_);
    core::finish_active(rows_, row_id, worker_outcome(outcome));
    steer_.reset();
}

std::vector<TransferOutcome> TransferHub::run_rows() {
    std::vector<TransferOutcome> outcomes;
    while (std::optional<StartedRow> started = start_next()) {
        TransferOutcome outcome = run_started(started->job);
        finish_started(started->row_id, outcome);
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

TransferOutcome TransferHub::run_job(TransferJob job) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_mutex_);
        id = queue_.push(std::move(job));
    }
    std::lock_guard run(run_mutex_);
    std::shared_ptr<const TransferJournal> journal;
    {
        // Several callers may be waiting for the run lock: each takes its own job.
        std::lock_guard lock(state_mutex_);
        const auto own = std::ranges::find(queue_.jobs, id, &TransferJob::id);
        job = std::move(*own);
        queue_.jobs.erase(own);
        journal = queue_.journal;
    }
    TransferRun done = run_watched(job, std::move(journal));
    std::lock_guard lock(state_mutex_);
    queue_.file_report(std::move(done.report));
    return std::move(done.outcome);
}

void TransferHub::keep_alive(std::shared_ptr<const void> owner) {
    std::lock_guard lock(state_mutex_);
    owner_ = std::move(owner);
}

void TransferHub::set_share_limits(ShareLimits limits) {
    std::lock_guard lock(state_mutex_);
    share_limits_ = limits;
}

namespace {

std::vector<std::string> shares_of(const FileOperation& operation) {
    std::vector<std::string> paths = operation.items;
    if (!operation.destination.empty()) paths.push_back(operation.destination);
    return bridge_share_folders(paths);
}

// What a job left to its thread reports: what its finished items did, and
// each item not yet done failed for its share, or (stopped) not started.
TransferRun left_to_its_thread(const TransferJob& job, WatchEnd end, JobSoFar& so_far) {
    TransferRun run;
    std::vector<std::string> left;
    {
        std::lock_guard lock(so_far.mutex);
        run.outcome = so_far.outcome;
        run.report = so_far.report;
        left = so_far.left(job.operation.items);
    }
    run.outcome.job_id = job.id;
    run.outcome.job_class = operation_class(job.operation.kind);
    run.report.job_class = run.outcome.job_class;
    run.report.group = job.group;
    if (end == WatchEnd::given_up) {
        run.outcome.stopped = true;
        return run;
    }
    for (const std::string& item : left)
        run.outcome.failures.emplace_back(item, issue_from_io_error(share_stopped_answering_error()));
    return run;
}

} // namespace

TransferRun TransferHub::run_watched(const TransferJob& job, std::shared_ptr<const TransferJournal> journal) {
    ShareLimits limits;
    std::shared_ptr<const void> owner;
    {
        std::lock_guard lock(state_mutex_);
        limits = share_limits_;
        owner = owner_;
    }
    const ShareWatch watch{.shares = shares_of(job.operation), .limit = limits.stall};
    // A stop its thread cannot reach (a call waiting on a share) ends the
    // job once the grace is over, unless its result is already in place.
    std::optional<std::chrono::steady_clock::time_point> stopped_at;
    const auto give_up = [&] {
        if (!job.steer || !job.steer->stopped() || job.steer->committed()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!stopped_at) stopped_at = now;
        return now - *stopped_at >= limits.stop_grace;
    };
    // A job on no share runs here, with nothing to hand over.
    if (watch.shares.empty()) return run_transfer_job(job, *fs_, *trash_, journal);
    // Left to its thread, the job must be able to stop: a job nobody steers
    // gets a steer of its own.
    TransferJob on_thread = job;
    if (!on_thread.steer) on_thread.steer = std::make_shared<CopySteer>();
    const std::shared_ptr<CopySteer> steer = on_thread.steer;
    auto so_far = std::make_shared<JobSoFar>();
    auto watched = while_shares_answer<TransferRun>(
        watch,
        [job = std::move(on_thread), fs = fs_, trash = trash_, journal = std::move(journal), so_far,
         owner = std::move(owner)] { return run_transfer_job(job, *fs, *trash, journal, so_far); },
        give_up);
    if (watched.end == WatchEnd::done) return std::move(*watched.value);
    // Left to its thread, the job ends the item it waits in, if the kernel
    // ever lets it go on, and starts no other.
    steer->stop();
    return left_to_its_thread(job, watched.end, *so_far);
}

bool TransferHub::target_taken(const std::string& target) const {
    std::shared_ptr<const void> owner;
    std::chrono::milliseconds limit{};
    {
        std::lock_guard lock(state_mutex_);
        owner = owner_;
        limit = share_limits_.stall;
    }
    const ShareWatch watch{.shares = bridge_share_folders(std::span(&target, 1)), .limit = limit};
    auto looked = while_shares_answer<bool>(watch, [fs = fs_, target, owner = std::move(owner)] { return fs->exists(target); });
    return looked.value.value_or(false);
}

UndoResult TransferHub::undo() {
    std::lock_guard run(run_mutex_);
    TransferQueue taken;
    {
        std::lock_guard lock(state_mutex_);
        if (queue_.history.empty()) return NothingToUndo{};
        taken.history.push_back(std::move(queue_.history.back()));
        queue_.history.pop_back();
    }
    UndoResult result = undo_last_transfer(taken, *fs_, *trash_);
    std::lock_guard lock(state_mutex_);
    for (TransferReport& left : taken.history) queue_.push_history(std::move(left));
    return result;
}

void TransferHub::record_copies(std::vector<CopyRecord> copies) {
    std::lock_guard lock(state_mutex_);
    queue_.record_copies(std::move(copies));
}

void TransferHub::record_created(std::string_view path) {
    auto manifest = list_tree(*fs_, path);
    if (!manifest) return;
    record_copies({CopyRecord{std::string(path), std::move(*manifest)}});
}

std::deque<TransferReport> TransferHub::history() const {
    std::lock_guard lock(state_mutex_);
    return queue_.history;
}

} // namespace vorna::core
