#include "core/transfers/transfer_rows.h"

#include <algorithm>
#include <unordered_set>

#include "core/path/path.h"
#include "core/scope/path_forms.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

bool parent_has_key(std::string_view path, std::string_view key) {
    const auto parent = path_parent(path);
    return parent && path_key(*parent) == key;
}

std::deque<TransferRow>::iterator find_queued(TransferRows& rows, std::uint64_t id) {
    return std::ranges::find(rows.queue, id, &TransferRow::id);
}

} // namespace

std::vector<std::uint64_t> enqueue(TransferRows& rows, const LocalFileSystem& fs, const std::vector<std::string>& sources,
                                   const std::vector<std::optional<std::string>>& target_names,
                                   std::string_view destination, bool move, RowChoice choice,
                                   std::span<const PlannedStatus> statuses, bool delete_originals_without_trash) {
    const std::uint64_t batch = ++rows.batch_counter;
    const std::string destination_key = path_key(destination);
    // First which sources make rows; the statuses not handed in are then read
    // together, so the file system can read the items of a folder within it.
    std::vector<std::string> kept;      // reserved whole: the views in `seen` never move
    std::vector<std::size_t> positions; // of the kept sources in `sources`
    kept.reserve(sources.size());
    positions.reserve(sources.size());
    std::unordered_set<std::string_view> seen; // a list would make a large drop quadratic
    seen.reserve(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::string source = queued_source_path(sources[i]);
        if (move && parent_has_key(source, destination_key)) continue;
        if (seen.contains(source)) continue;
        kept.push_back(std::move(source));
        seen.insert(kept.back());
        positions.push_back(i);
    }
    // Kept sources with a status handed in come first (positions only grow).
    const std::size_t given = static_cast<std::size_t>(
        std::ranges::lower_bound(positions, statuses.size()) - positions.begin());
    std::vector<FsResult<LocalFileSystem::FingerprintAndIdentity>> read =
        fs.fingerprints_and_identities(std::span<const std::string>(kept).subspan(given));

    std::vector<std::uint64_t> ids;
    ids.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t i = positions[k];
        TransferRow row;
        row.id = ++rows.job_counter;
        ids.push_back(row.id);
        row.batch = batch;
        if (k < given) {
            row.fingerprint = statuses[i].fingerprint;
            row.identity = statuses[i].identity;
        } else if (auto& status = read[k - given]) {
            row.fingerprint = std::move(status->fingerprint);
            row.identity = std::move(status->identity);
        }
        row.source = std::move(kept[k]);
        row.destination = std::string(destination);
        if (i < target_names.size()) row.target_name = target_names[i];
        row.move = move;
        row.delete_originals_without_trash = move && delete_originals_without_trash;
        row.conflict_choice = choice;
        rows.queue.push_back(std::move(row));
    }
    return ids;
}

std::string queued_source_path(std::string_view source) { return native_path(without_trailing_separators(source)); }

namespace {

std::string target_of(const TransferRow& row) {
    return join_path(row.destination, row.target_name ? std::string_view(*row.target_name) : path_file_name(row.source));
}

// A row take_next ends without looking at its target: a move into its own
// folder, or a source that could not be read when it was queued.
bool ends_unlooked(const TransferRow& row) {
    return (row.move && parent_has_key(row.source, path_key(row.destination))) || !row.fingerprint;
}

} // namespace

std::optional<TargetLook> next_target_look(const TransferRows& rows) {
    if (rows.active || rows.paused) return std::nullopt;
    for (const TransferRow& row : rows.queue) {
        if (ends_unlooked(row)) continue;
        if (row.conflict_choice == RowChoice::KeepBoth) return std::nullopt;
        return TargetLook{row.id, target_of(row)};
    }
    return std::nullopt;
}

std::optional<RunRequest> take_next(TransferRows& rows, const TargetTaken& taken) {
    while (!rows.active && !rows.paused && !rows.queue.empty()) {
        TransferRow row = std::move(rows.queue.front());
        rows.queue.pop_front();
        const std::string target = target_of(row);
        if (row.move && parent_has_key(row.source, path_key(row.destination))) {
            record_finished(rows, std::move(row), RowState::Skipped);
            continue;
        }
        if (!row.fingerprint) {
            row.error = issue(transfer_issue::NotFound{});
            record_finished(rows, std::move(row), RowState::Failed);
            continue;
        }
        std::optional<bool> is_taken = false;
        if (row.conflict_choice != RowChoice::KeepBoth) is_taken = taken(row.id, target);
        if (!is_taken) {
            rows.queue.push_front(std::move(row));
            return std::nullopt;
        }
        if (!*is_taken) {
            RunRequest request{.sources = {row.source},
                               .destination = row.destination,
                               .move = row.move,
                               .delete_originals_without_trash = row.delete_originals_without_trash,
                               .keep_both = row.conflict_choice == RowChoice::KeepBoth,
                               .target_name = row.target_name,
                               .fingerprint = row.fingerprint,
                               .identity = row.identity,
                               .row_id = row.id};
            row.state = RowState::Running;
            rows.active = std::move(row);
            return request;
        }
        if (row.conflict_choice == RowChoice::Skip) {
            record_finished(rows, std::move(row), RowState::Skipped);
            continue;
        }
        row.state = RowState::Waiting;
        rows.active = std::move(row);
    }
    return std::nullopt;
}

void promote(TransferRows& rows, std::uint64_t id) {
    auto found = find_queued(rows, id);
    if (found == rows.queue.end()) return;
    TransferRow row = std::move(*found);
    rows.queue.erase(found);
    rows.queue.push_front(std::move(row));
}

void cancel_queued(TransferRows& rows, std::uint64_t id) {
    auto found = find_queued(rows, id);
    if (found == rows.queue.end()) return;
    TransferRow row = std::move(*found);
    rows.queue.erase(found);
    record_finished(rows, std::move(row), RowState::Cancelled);
}

bool answer_conflict(TransferRows& rows, std::uint64_t id, ConflictAnswer answer) {
    if (!rows.active || rows.active->state != RowState::Waiting || rows.active->id != id) return true;
    TransferRow row = std::move(*rows.active);
    rows.active.reset();
    switch (answer) {
    case ConflictAnswer::KeepBoth:
        row.conflict_choice = RowChoice::KeepBoth;
        row.state = RowState::Queued;
        rows.queue.push_front(std::move(row));
        break;
    case ConflictAnswer::Skip: record_finished(rows, std::move(row), RowState::Skipped); break;
    default: record_finished(rows, std::move(row), RowState::Cancelled); break;
    }
    return false;
}

void finish_active(TransferRows& rows, std::uint64_t id, const WorkerOutcome& outcome) {
    if (!rows.active || rows.active->id != id) return;
    TransferRow row = std::move(*rows.active);
    rows.active.reset();
    if (!outcome.produced.empty()) row.result = outcome.produced.front();
    row.original_kept = std::ranges::find(outcome.originals_kept, row.source) != outcome.originals_kept.end();
    if (outcome.stopped && !outcome.error) return record_finished(rows, std::move(row), RowState::Cancelled);
    if (outcome.error) {
        row.error = outcome.error;
        row.error_names_source = std::ranges::find(outcome.failed_paths, row.source) != outcome.failed_paths.end();
        return record_finished(rows, std::move(row), RowState::Failed);
    }
    const bool skipped = outcome.produced.empty() && outcome.skipped > 0;
    record_finished(rows, std::move(row), skipped ? RowState::Skipped : RowState::Done);
}

void record_finished(TransferRows& rows, TransferRow row, RowState state) {
    ++rows.finished_counter;
    row.state = state;
    rows.history.push_front(std::move(row));
    while (rows.history.size() > row_history_limit) rows.history.pop_back();
}

RowsSnapshot snapshot(const TransferRows& rows) {
    RowsSnapshot copy{.rows = {}, .paused = rows.paused, .finished_counter = rows.finished_counter,
                      .job_counter = rows.job_counter};
    if (rows.active) copy.rows.push_back(*rows.active);
    copy.rows.insert(copy.rows.end(), rows.queue.begin(), rows.queue.end());
    copy.rows.insert(copy.rows.end(), rows.history.begin(), rows.history.end());
    return copy;
}

bool rows_running(const RowsSnapshot& snapshot) {
    return std::ranges::any_of(snapshot.rows, [](const TransferRow& row) { return row.state == RowState::Running; });
}

WorkerOutcome worker_outcome(const TransferOutcome& outcome) {
    WorkerOutcome result;
    result.stopped = outcome.stopped;
    if (!outcome.failures.empty()) result.error = outcome.failures.front().second;
    for (const auto& [path, why] : outcome.failures) result.failed_paths.push_back(path);
    result.produced = outcome.created;
    result.skipped = outcome.skipped.size();
    result.originals_kept = outcome.originals_kept;
    return result;
}

TransferJob job_for(const RunRequest& request, std::optional<std::uint64_t> group) {
    TransferJob job;
    job.operation.kind = request.move ? OperationKind::Move : OperationKind::Copy;
    job.operation.conflict = request.keep_both ? ConflictChoice::KeepBoth : ConflictChoice::None;
    job.operation.items = request.sources;
    job.operation.destination = request.destination;
    job.operation.delete_originals_without_trash = request.delete_originals_without_trash;
    if (request.target_name) job.operation.names = {*request.target_name};
    job.group = group;
    if (request.fingerprint && !request.sources.empty()) {
        job.planned.emplace_back(request.sources.front(), SourceItem{*request.fingerprint, request.identity});
    }
    return job;
}

std::string journal_record_path(std::string_view folder, std::string_view id) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path += id;
    path += ".json";
    return path;
}

std::string transfer_row_detail(const TransferRow& row, UiLanguage language) {
    std::string_view folder = path_file_name(row.destination);
    if (folder.empty()) folder = row.destination;
    std::string text = fill_placeholders(ui_text(language, 440), {{"folder", folder}});
    if (row.state == RowState::Waiting) {
        text += fill_placeholders(ui_text(language, 441), {{"name", path_file_name(row.source)}});
    }
    if (row.state == RowState::Failed && row.error) {
        std::string rendered = row.error->render(language);
        std::string_view line = rendered;
        if (const auto end = line.find('\n'); end != std::string_view::npos) {
            line = line.substr(0, end);
            if (line.ends_with('\r')) line.remove_suffix(1);
        }
        text += ". ";
        text += line;
    }
    if (row.original_kept) {
        text += ' ';
        text += ui_text(language, 442);
    }
    return text;
}

std::string transfer_progress_text(std::uint64_t done, std::uint64_t total, UiLanguage language) {
    const std::string done_text = std::to_string(done);
    const std::string total_text = std::to_string(total);
    return fill_placeholders(ui_text(language, text::items_done_of_total),
                             {{"done", done_text}, {"total", total_text}});
}

} // namespace vorna::core
