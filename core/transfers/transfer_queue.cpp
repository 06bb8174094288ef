#include "core/transfers/transfer_queue.h"

namespace vorna::core {

namespace {
template <class T> void append_all(std::vector<T>& to, std::vector<T>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}
} // namespace

bool TransferReport::has_records() const {
    return !renames.empty() || !copies.empty() || !trashed.empty() || !moved_through_trash.empty() ||
           !pending_copies.empty() || !pending_pairs.empty() || !deleted_for_good.empty();
}

void TransferReport::append(TransferReport&& other) {
    append_all(renames, std::move(other.renames));
    append_all(copies, std::move(other.copies));
    append_all(trashed, std::move(other.trashed));
    append_all(moved_through_trash, std::move(other.moved_through_trash));
    append_all(pending_copies, std::move(other.pending_copies));
    append_all(pending_pairs, std::move(other.pending_pairs));
    append_all(held_aside, std::move(other.held_aside));
    append_all(deleted_for_good, std::move(other.deleted_for_good));
}

std::uint64_t TransferQueue::push(TransferJob job) {
    job.id = ++next_job_id;
    jobs.push_back(std::move(job));
    return next_job_id;
}

void TransferQueue::push_history(TransferReport report) {
    history.push_back(std::move(report));
    while (history.size() > transfer_history_limit) history.pop_front();
}

void TransferQueue::file_report(TransferReport report) {
    if (!report.has_records()) return;
    if (report.group && !history.empty() && history.back().group == report.group) {
        history.back().append(std::move(report));
        return;
    }
    push_history(std::move(report));
}

void TransferQueue::record_copies(std::vector<CopyRecord> copies) {
    if (copies.empty()) return;
    TransferReport report;
    report.copies = std::move(copies);
    push_history(std::move(report));
}

} // namespace vorna::core
