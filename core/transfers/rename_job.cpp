#include "core/transfers/rename_job.h"

namespace vorna::core {

void run_batch_rename(const LocalFileSystem& fs, const FileOperation& operation, TransferOutcome& outcome,
                      TransferReport& report, JobPace& pace) {
    pace.chosen(operation.items);
    if (!pace.go_on()) return;
    const JobPace::Item ends(pace, operation.items.size());
    const auto fail_first = [&](RenameOutcome why) {
        if (!operation.items.empty()) outcome.failures.emplace_back(operation.items.front(), issue(std::move(why)));
    };
    auto steps = plan_rename_steps(fs, operation.items, operation.names);
    if (!steps) return fail_first(std::move(steps.error()));
    RenameRun run = run_checked_rename_steps(fs, *steps);
    // After a stop only the renames that could not be taken back are in effect.
    std::vector<RenameStep> in_effect = run.ok() ? std::move(*steps) : std::move(run.in_effect);
    for (const RenameStep& step : in_effect) {
        outcome.created.push_back(step.target);
        outcome.moved.emplace_back(step.source, step.target);
    }
    report.renames = std::move(in_effect);
    if (run.outcome) fail_first(std::move(*run.outcome));
}

} // namespace vorna::core
