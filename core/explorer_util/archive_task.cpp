#include "core/explorer_util/archive_task.h"

#include "core/path/path.h"
#include "core/transfers/archive_extraction.h"
#include "core/transfers/transfer_runner.h"

namespace vorna::core {

namespace {

ExtractOptions options_with(const std::optional<std::string>& password,
                            const std::shared_ptr<const TransferJournal>& journal) {
    return {.password = password, .keep_times = true, .journal = journal};
}

std::expected<ArchiveOutcome, ArchiveError> extracted_into(std::string_view folder,
                                                           std::expected<ExtractResult, ArchiveError> result) {
    if (!result) return std::unexpected(result.error());
    ArchiveOutcome outcome = archive_outcome(result->path, result->unsafe_skipped, folder);
    warn_names_too_long(outcome, result->too_long_names, result->too_long_skipped);
    return outcome;
}

} // namespace

std::expected<ArchiveOutcome, ArchiveError> run_archive_task(const LocalFileSystem& fs, const ArchiveTask& task,
                                                             const CancelFlag& cancel, const ProgressSink& progress,
                                                             std::shared_ptr<const TransferJournal> journal) {
    const CoreOs& os = fs.core_os();
    if (const auto* compress = std::get_if<ArchiveTask::Compress>(&task.task)) {
        // The name is trimmed, and a blank one replaced by the default, where the archive is made.
        auto made = create_zip_archive(os, compress->destination, drop_nested_items(fs, compress->items),
                                       compress->name, cancel, progress);
        if (!made) return std::unexpected(made.error());
        return archive_outcome(*made, 0, compress->destination);
    }
    if (const auto* extract = std::get_if<ArchiveTask::Extract>(&task.task)) {
        return extracted_into(extract->destination,
                              extract_archive(os, extract->archive, extract->destination, false,
                                              options_with(extract->password, journal), cancel, progress));
    }
    if (const auto* here = std::get_if<ArchiveTask::ExtractHere>(&task.task)) {
        const auto folder = path_parent(here->archive);
        if (!folder) return std::unexpected(ArchiveError::of(ArchiveError::Kind::NotFound));
        return extracted_into(*folder, extract_archive(os, here->archive, *folder, true, options_with(here->password, journal),
                                                       cancel, progress));
    }
    const auto& entry = std::get<ArchiveTask::ExtractEntry>(task.task);
    auto file = extract_archive_entry(os, entry.archive, entry.entry, entry.destination, options_with(entry.password, journal),
                                      cancel, progress);
    if (!file) return std::unexpected(file.error());
    return archive_outcome(*file, 0, entry.destination);
}

} // namespace vorna::core
