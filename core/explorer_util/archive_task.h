// Runs one task of the archive sheet on the calling (background) thread and
// turns its result into what the window applies: the items to select, the
// folder to refresh, a warning.
#pragma once

#include <expected>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_model.h"
#include "core/explorer_util/archive_outcome.h"
#include "core/fs/local_file_system.h"
#include "core/transfer/journal_store.h"
#include "core/transfers/zip_creation.h"

namespace vorna::core {

// Extractions keep the members' times and record their work folders in the
// journal (none: no record); a compress task stores no password.
std::expected<ArchiveOutcome, ArchiveError> run_archive_task(const LocalFileSystem& fs, const ArchiveTask& task,
                                                             const CancelFlag& cancel, const ProgressSink& progress,
                                                             std::shared_ptr<const TransferJournal> journal);

} // namespace vorna::core
