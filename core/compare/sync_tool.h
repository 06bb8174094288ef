// The state behind one compare-and-sync sheet: the two folders, the options,
// the latest comparison and the message shown. Actions become jobs that run
// in the background; their results come back here and are dropped when a
// newer request has overtaken them. Changed on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compare/folder_sync.h"
#include "core/text/localized_message.h"
#include "core/text/ui_language.h"

namespace vorna::core {

struct CompareJob {
    std::string left;
    std::string right; // trimmed
    std::uint64_t token = 0;
    std::uint64_t generation = 0;
};

struct SyncJob {
    std::shared_ptr<const CompareResult> comparison;
    std::uint64_t token = 0;
    std::uint64_t generation = 0;
    ConflictChoices choices;
    SyncDirection direction = SyncDirection::LeftToRight;
};

struct SyncTool {
    std::string left;
    std::string right; // as compared, trimmed
    std::optional<LocalizedMessage> message;
    std::uint64_t token = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const CompareResult> comparison;
    bool add_conflicts_as_copies = false;
    bool busy = false;
    SyncDirection direction = SyncDirection::LeftToRight;

    std::optional<CompareJob> start_compare(std::string_view input);
    // True when the sheet must be redrawn; a stale result changes nothing.
    bool accept_comparison(std::uint64_t job_token, std::uint64_t job_generation, SyncResult<CompareResult> result);
    std::uint64_t planned_count() const;
    // 0 when the input is not the folder that was compared.
    std::uint64_t planned_count_for(std::string_view input) const;
    std::optional<SyncJob> start_sync(std::string_view input);
    bool accept_result(std::uint64_t job_token, std::uint64_t job_generation,
                       const SyncResult<std::vector<std::string>>& result);
};

// "{n} work folders excluded" in the language, the count in plain digits.
std::string work_folders_excluded_text(UiLanguage language, std::uint64_t count);

// Runs a job as a background task does; the window thread never calls these.
SyncResult<CompareResult> run_compare_job(const LocalFileSystem& fs, const CompareJob& job);
SyncResult<std::vector<std::string>> run_sync_job(const LocalFileSystem& fs, const SyncHistory& history,
                                                  const SyncJob& job,
                                                  std::shared_ptr<const TransferJournal> journal = nullptr);

} // namespace vorna::core
