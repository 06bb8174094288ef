#include "core/transfers/job_pace.h"

#include <utility>

namespace vorna::core {

namespace {

// Every list of an outcome and a report, paired with the same list of
// another, in one fixed order (a list added to either belongs here too).
template <class Visit>
void each_list(const TransferOutcome& from_outcome, const TransferReport& from_report, TransferOutcome& to_outcome,
               TransferReport& to_report, Visit&& visit) {
    visit(from_outcome.created, to_outcome.created);
    visit(from_outcome.skipped, to_outcome.skipped);
    visit(from_outcome.failures, to_outcome.failures);
    visit(from_outcome.notices, to_outcome.notices);
    visit(from_outcome.originals_kept, to_outcome.originals_kept);
    visit(from_outcome.moved, to_outcome.moved);
    visit(from_outcome.copied, to_outcome.copied);
    visit(from_outcome.no_trash, to_outcome.no_trash);
    visit(from_report.renames, to_report.renames);
    visit(from_report.copies, to_report.copies);
    visit(from_report.trashed, to_report.trashed);
    visit(from_report.moved_through_trash, to_report.moved_through_trash);
    visit(from_report.pending_copies, to_report.pending_copies);
    visit(from_report.pending_pairs, to_report.pending_pairs);
    visit(from_report.held_aside, to_report.held_aside);
    visit(from_report.deleted_for_good, to_report.deleted_for_good);
}

} // namespace

std::vector<std::string> JobSoFar::left(std::span<const std::string> all) const {
    if (!items) return {all.begin(), all.end()};
    if (ended >= items->size()) return {};
    return {items->begin() + static_cast<std::ptrdiff_t>(ended), items->end()};
}

JobPace::JobPace(const CopySteer* steer, TransferOutcome& outcome, TransferReport& report,
                 std::shared_ptr<JobSoFar> so_far)
    : steer_(steer), outcome_(outcome), report_(report), so_far_(std::move(so_far)) {}

void JobPace::chosen(std::vector<std::string> items) {
    items_ = std::move(items);
    if (!so_far_) return;
    std::lock_guard lock(so_far_->mutex);
    so_far_->items = items_;
}

bool JobPace::go_on() {
    if (core::go_on(steer_)) return true;
    outcome_.stopped = true;
    return false;
}

void JobPace::ended(std::size_t count) {
    if (!so_far_) return;
    std::lock_guard lock(so_far_->mutex);
    std::size_t list = 0;
    each_list(outcome_, report_, so_far_->outcome, so_far_->report, [&](const auto& from, auto& to) {
        to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(handed_.at(list)), from.end());
        handed_.at(list++) = from.size();
    });
    so_far_->outcome.stopped = outcome_.stopped;
    so_far_->ended += count;
}

} // namespace vorna::core
