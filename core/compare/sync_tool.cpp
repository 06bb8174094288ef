#include "core/compare/sync_tool.h"

#include "core/naming/white_space.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

std::string trimmed(std::string_view text) { return trim_white_space(text); }

bool is_current(const SyncTool& tool, std::uint64_t job_token, std::uint64_t job_generation) {
    return job_token == tool.token && job_generation == tool.generation;
}

} // namespace

std::optional<CompareJob> SyncTool::start_compare(std::string_view input) {
    if (busy) return std::nullopt;
    std::string path = trimmed(input);
    if (path.empty()) {
        message = LocalizedMessage(332);
        return std::nullopt;
    }
    busy = true;
    comparison.reset();
    message.reset();
    ++generation;
    right = std::move(path);
    return CompareJob{left, right, token, generation};
}

bool SyncTool::accept_comparison(std::uint64_t job_token, std::uint64_t job_generation,
                                 SyncResult<CompareResult> result) {
    if (!is_current(*this, job_token, job_generation)) return false;
    busy = false;
    if (result) comparison = std::make_shared<const CompareResult>(std::move(*result));
    else message = result.error().to_message();
    return true;
}

std::uint64_t SyncTool::planned_count() const {
    if (!comparison) return 0;
    auto plan = build_sync_plan(*comparison, direction,
                                conflict_choices(*comparison, direction, add_conflicts_as_copies));
    return plan ? plan->size() : 0;
}

std::uint64_t SyncTool::planned_count_for(std::string_view input) const {
    if (!comparison || trimmed(input) != right) return 0;
    return planned_count();
}

std::optional<SyncJob> SyncTool::start_sync(std::string_view input) {
    if (busy || !comparison) return std::nullopt;
    if (trimmed(input) != right) {
        message = LocalizedMessage(333);
        comparison.reset();
        return std::nullopt;
    }
    busy = true;
    message.reset();
    ++generation;
    return SyncJob{comparison, token, generation, conflict_choices(*comparison, direction, add_conflicts_as_copies),
                   direction};
}

bool SyncTool::accept_result(std::uint64_t job_token, std::uint64_t job_generation,
                             const SyncResult<std::vector<std::string>>& result) {
    if (!is_current(*this, job_token, job_generation)) return false;
    busy = false;
    comparison.reset();
    message = result ? LocalizedMessage(334).with_n(result->size()) : result.error().to_message();
    return true;
}

std::string work_folders_excluded_text(UiLanguage language, std::uint64_t count) {
    return fill_text(language, text::n_work_folders_excluded, {{"n", std::to_string(count)}});
}

SyncResult<CompareResult> run_compare_job(const LocalFileSystem& fs, const CompareJob& job) {
    return compare_folders(fs, job.left, job.right);
}

SyncResult<std::vector<std::string>> run_sync_job(const LocalFileSystem& fs, const SyncHistory& history,
                                                  const SyncJob& job, std::shared_ptr<const TransferJournal> journal) {
    return apply_sync(fs, history, *job.comparison, job.direction, job.choices, std::move(journal));
}

} // namespace vorna::core
