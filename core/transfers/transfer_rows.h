// The transfer rows that the Transfer Queue sheet and the status bar show:
// one row per source item, queued, running, waiting for an answer to a name
// conflict, or finished. The caller keeps this state behind its lock (see
// TransferHub) and calls these operations under it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/transfers/transfer_issue.h"
#include "core/transfers/transfer_queue.h"

namespace vorna::core {

enum class RowState : std::uint8_t {
    Queued = 0,
    Running = 1,
    Waiting = 2, // for a conflict choice
    Done = 3,
    Skipped = 4,
    Cancelled = 5,
    Failed = 6,
};

// The conflict choice of a row: 0 none yet, 1 keep both, 2 skip.
using RowChoice = ConflictChoice;

// The answer to a parked conflict: 0 keep both, 1 skip, anything else cancel.
enum class ConflictAnswer : std::uint8_t { KeepBoth = 0, Skip = 1, Cancel = 2 };

struct TransferRow {
    std::uint64_t id = 0;
    std::uint64_t batch = 0;
    std::string source;
    std::string destination;
    std::optional<std::string> target_name;
    bool move = false;
    bool delete_originals_without_trash = false; // see FileOperation
    RowChoice conflict_choice = RowChoice::None;
    RowState state = RowState::Queued;
    std::optional<std::string> fingerprint;
    std::optional<std::string> identity;
    std::optional<std::string> result; // the first path the transfer produced
    std::optional<TransferIssue> error;
    bool error_names_source = false;
    bool original_kept = false; // a move whose original is still in its place
};

// What the worker is asked to run for one row.
struct RunRequest {
    std::vector<std::string> sources; // one element
    std::string destination;
    bool move = false;
    bool delete_originals_without_trash = false;
    bool keep_both = false;
    std::optional<std::string> target_name;
    std::optional<std::string> fingerprint;
    std::optional<std::string> identity;
    std::uint64_t row_id = 0;
};

// What the worker reports for one row.
struct WorkerOutcome {
    std::optional<TransferIssue> error;
    std::vector<std::string> failed_paths; // the paths the error names
    std::vector<std::string> produced;
    std::uint64_t skipped = 0;
    std::vector<std::string> originals_kept;
    bool stopped = false; // cancelled while it ran
};

inline constexpr std::size_t row_history_limit = 100;

struct TransferRows {
    std::deque<TransferRow> queue;
    std::optional<TransferRow> active; // running or waiting for a choice
    std::deque<TransferRow> history;   // newest first
    std::uint64_t job_counter = 0;
    std::uint64_t batch_counter = 0;
    std::uint64_t finished_counter = 0;
    bool paused = false;
};

struct RowsSnapshot {
    std::vector<TransferRow> rows; // active, queue in order, history newest first
    bool paused = false;
    // A row runs and its copy has not come to a halt at a pause.
    bool moving = false;
    std::uint64_t finished_counter = 0;
    std::uint64_t job_counter = 0;
};

// Each source's status is read here unless `statuses` holds what the caller
// read of it (by position; a shorter list leaves the rest to be read), read
// from the spelling `queued_source_path` gives.
std::vector<std::uint64_t> enqueue(TransferRows& rows, const LocalFileSystem& fs, const std::vector<std::string>& sources,
                                   const std::vector<std::optional<std::string>>& target_names,
                                   std::string_view destination, bool move, RowChoice choice,
                                   std::span<const PlannedStatus> statuses = {},
                                   bool delete_originals_without_trash = false);
// The source as a row keeps it: without trailing separators, in the operating
// system's spelling.
std::string queued_source_path(std::string_view source);
// The row take_next would look at next and the target whose name it would
// look up; none when it would start or end rows without such a look.
struct TargetLook {
    std::uint64_t row_id = 0;
    std::string target;
};
std::optional<TargetLook> next_target_look(const TransferRows& rows);
// Whether the target name of the row is taken; none when it was not looked
// up, and take_next then leaves that row at the front and starts none.
using TargetTaken = std::function<std::optional<bool>(std::uint64_t row_id, const std::string& target)>;
// Starts the next row that can start; the rows in front of it that end at
// once (skipped, failed, parked for a choice) end on the way.
std::optional<RunRequest> take_next(TransferRows& rows, const TargetTaken& taken);
void promote(TransferRows& rows, std::uint64_t id);
void cancel_queued(TransferRows& rows, std::uint64_t id);
// True when no active row with that id waits for a choice (nothing was done).
bool answer_conflict(TransferRows& rows, std::uint64_t id, ConflictAnswer answer);
void finish_active(TransferRows& rows, std::uint64_t id, const WorkerOutcome& outcome);
void record_finished(TransferRows& rows, TransferRow row, RowState state);
RowsSnapshot snapshot(const TransferRows& rows);
// A row of the snapshot is running.
bool rows_running(const RowsSnapshot& snapshot);

// What the worker reports for a row, from the outcome of its job.
WorkerOutcome worker_outcome(const TransferOutcome& outcome);
// The job that carries out a run request.
TransferJob job_for(const RunRequest& request, std::optional<std::uint64_t> group);

// folder + '/' + id + ".json", without doubling a trailing '/'.
std::string journal_record_path(std::string_view folder, std::string_view id);

// The second line of a row of the Transfer Queue sheet.
std::string transfer_row_detail(const TransferRow& row, UiLanguage language);
// "{done} of {total} items done" in the language.
std::string transfer_progress_text(std::uint64_t done, std::uint64_t total, UiLanguage language);

namespace transfer_text {
inline constexpr std::string_view no_conflict_waiting = "선택을 기다리는 충돌이 없습니다.";
} // namespace transfer_text

} // namespace vorna::core
