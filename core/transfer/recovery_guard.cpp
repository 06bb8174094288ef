#include "core/transfer/recovery_guard.h"

#include "core/fs/path_text.h"
#include "core/fs/c_path.h"
#include "core/fs/work_folder.h"
#include "base/utf8.h"
#include "core/transfer/durable_write.h"

namespace vorna::core {

using transfer_recovery::Record;

FsResult<RecoveryGuard> RecoveryGuard::begin(const LocalFileSystem& fs, std::shared_ptr<const TransferJournal> journal,
                                             std::string_view source, std::string_view destination,
                                             std::string_view target_name, bool moving,
                                             std::optional<transfer_recovery::SourceItem> source_item) {
    const std::string folder_abs = absolute_path_text(destination);
    const std::string source_abs = absolute_path_text(source);
    auto work = fs.create_work_dir(folder_abs);
    if (!work) return std::unexpected(work.error());

    auto [parent, stage_name] = split_last_component(*work);
    if (!base::is_valid_utf8(stage_name)) stage_name.clear();
    Record record;
    record.version = 1;
    record.stage_name = stage_name;
    if (stage_name.starts_with(work_folder_prefix) && stage_name.size() > work_folder_prefix.size())
        record.id = stage_name.substr(work_folder_prefix.size());
    record.folder = parent.empty() ? folder_abs : parent;
    if (auto identity = fs.identity(*work)) record.stage_id = std::move(*identity);
    record.source = source_abs;
    record.target_name = std::string(target_name);
    record.moving = moving;
    record.source_item = std::move(source_item);

    RecoveryGuard guard(fs, std::move(journal), std::move(record));
    if (!guard.journal_) return guard;
    auto fail = [&](FsError error) -> FsResult<RecoveryGuard> {
        guard.active_ = false;
        (void)fs.remove_dir(*work);
        return fs_fail(std::move(error));
    };
    if (!guard.record_.is_valid())
        return fail(FsError::with_message(ErrorKind::Other, transfer_text::unrecordable_path));
    if (auto written = guard.store(); !written) {
        (void)guard.journal_->remove(guard.record_.id);
        return fail(written.error());
    }
    return guard;
}

RecoveryGuard::RecoveryGuard(RecoveryGuard&& other) noexcept
    : fs_(other.fs_), journal_(std::move(other.journal_)), record_(std::move(other.record_)),
      published_(other.published_), active_(std::exchange(other.active_, false)) {}

RecoveryGuard::~RecoveryGuard() {
    if (!active_ || !published_) return; // kept for the recovery
    if (journal_) (void)journal_->remove(record_.id);
    (void)fs_->remove_dir(work_folder_path());
}

std::string RecoveryGuard::work_folder_path() const { return join_child(record_.folder, record_.stage_name); }

std::string RecoveryGuard::staged_path() const { return join_child(work_folder_path(), record_.target_name); }

FsResult<void> RecoveryGuard::store() const {
    if (!journal_) return {};
    return journal_->write(record_);
}

FsResult<void> RecoveryGuard::record_payload() {
    auto fingerprint = fs_->fingerprint(staged_path());
    if (!fingerprint) return std::unexpected(fingerprint.error());
    // The record says the copy is complete: it must be on disk before that.
    if (journal_) {
        if (auto synced = sync_tree(staged_path()); !synced) return synced;
    }
    record_.payload = std::move(*fingerprint);
    record_.objects = false;
    return store();
}

void RecoveryGuard::mark_access() {
    // After this record a moving transfer removes its original; the rename
    // that published the copy must be durable first.
    if (journal_) sync_dir(record_.folder);
    record_.access = true;
    (void)store();
}

void RecoveryGuard::abandon() {
    record_.abandoned = true;
    (void)store();
}

} // namespace vorna::core
