#include "core/transfer/recorded_work.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>

#include "base/utf8.h"
#include "core/fs/local_file_system.h"
#include "core/fs/path_text.h"
#include "core/fs/work_folder.h"
#include "core/transfer/durable_write.h"
#include "core/transfer/source_item.h"

namespace vorna::core {

using transfer_recovery::Record;

namespace {

// As many fresh names as a work folder is tried under.
constexpr int recorded_work_name_tries = 16;

FsResult<base::UniqueFd> duplicate(const base::UniqueFd& fd) {
    const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return last_os_fail();
    return base::UniqueFd(copy);
}

} // namespace

FsResult<RecordedWork> RecordedWork::begin(const CoreOs& os, std::shared_ptr<const TransferJournal> journal,
                                           base::UniqueFd destination, std::string destination_path,
                                           std::string_view source, std::string_view staged_name) {
    auto second = duplicate(destination);
    if (!second) return std::unexpected(second.error());

    Record record;
    record.version = 1;
    record.source = absolute_path_text(source);
    record.folder = absolute_path_text(destination_path);
    record.target_name = std::string(staged_name);
    record.abandoned = true; // never published by the recovery, only removed
    if (!journal || !base::is_valid_utf8(record.source) || !base::is_valid_utf8(record.folder)) {
        auto work = WorkFolder::create(os, std::move(destination), std::move(destination_path));
        if (!work) return std::unexpected(work.error());
        return RecordedWork(os, nullptr, {}, std::move(*second), std::move(*work));
    }
    const DiskFileSystem disk(os);
    if (auto item = read_source_item(disk, record.source)) record.source_item = std::move(*item);

    // The record names the work folder and is on disk before the folder is
    // made; the folder's identity follows once it is made.
    for (int attempt = 0; attempt < recorded_work_name_tries; ++attempt) {
        record.stage_name = new_work_folder_name();
        record.id = record.stage_name.substr(work_folder_prefix.size());
        record.stage_id.reset();
        if (!record.is_valid()) return text_fail(ErrorKind::Other, text::path_without_recovery_record);
        if (auto written = journal->write(record); !written) {
            (void)journal->remove(record.id);
            return std::unexpected(written.error());
        }
        auto target = duplicate(destination);
        if (!target) {
            (void)journal->remove(record.id);
            return std::unexpected(target.error());
        }
        auto work = WorkFolder::create(os, std::move(*target), destination_path, record.stage_name);
        if (!work) {
            (void)journal->remove(record.id);
            if (work.error().kind == ErrorKind::AlreadyExists) continue;
            return std::unexpected(work.error());
        }
        record.stage_id = identity_text(work->work_identity());
        RecordedWork run(os, journal, record.id, std::move(*second), std::move(*work));
        // A failed write drops `run`: the folder goes, then the record.
        if (auto written = journal->write(record); !written) return std::unexpected(written.error());
        return run;
    }
    return text_fail(ErrorKind::Other, text::no_work_folder);
}

RecordedWork::RecordedWork(RecordedWork&& other) noexcept
    : os_(other.os_), journal_(std::move(other.journal_)), id_(std::move(other.id_)), destination_(std::move(other.destination_)),
      work_(std::move(other.work_)) {
    other.work_.reset();
}

RecordedWork::~RecordedWork() {
    if (!work_) return; // moved from
    const std::string name = work_->name();
    work_.reset();
    if (!journal_ || !destination_.valid()) return;
    auto left = os_->kind_at(destination_.get(), name.c_str());
    if (left || !is_not_found_error(left.error())) return; // kept for the recovery
    // The folder's removal is durable before the record that names it goes.
    (void)fsync_retrying(destination_.get());
    (void)journal_->remove(id_);
}

} // namespace vorna::core
