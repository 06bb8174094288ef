#include "core/transfer/recovery_guard.h"

#include <fcntl.h>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include "core/fs/path_text.h"
#include "core/fs/c_path.h"
#include "core/fs/dir_handle.h"
#include "core/fs/item_kind.h"
#include "core/fs/work_folder.h"
#include "base/utf8.h"
#include "core/transfer/durable_write.h"
#include "core/transfer/entry_publish.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

using transfer_recovery::Record;

namespace {

// As many fresh names as a work folder is tried under.
constexpr int work_folder_name_tries = 16;

// Names the record's work folder after its path: its folder, its name and
// the id the name carries.
void name_work_folder(Record& record, const std::string& work, const std::string& destination) {
    auto [parent, stage_name] = split_last_component(work);
    if (!base::is_valid_utf8(stage_name)) stage_name.clear();
    record.stage_name = stage_name;
    record.id.clear();
    if (stage_name.starts_with(work_folder_prefix) && stage_name.size() > work_folder_prefix.size())
        record.id = stage_name.substr(work_folder_prefix.size());
    record.folder = parent.empty() ? destination : parent;
}

// A destination that takes no new items (read-only, or no permission) is
// why nothing was copied, not the journal: the failure says so, with the
// system's words as its detail.
FsError work_folder_failure(FsError error) {
    if (error.kind != ErrorKind::ReadOnlyFilesystem && error.kind != ErrorKind::PermissionDenied) return error;
    const ErrorKind kind = error.kind;
    return text_error(kind, text::destination_folder_not_writable, {}, {{"error", std::move(error)}});
}

} // namespace

FsResult<void> fill_in_place(const CoreOs& os, int work, int folder, Record& record,
                             const std::function<FsResult<void>(const Record&)>& write) {
    // The record says that the folder is about to be made before it is: a
    // run killed in between leaves an empty folder at the name that the
    // recovery knows for its own, where none of its identity is recorded.
    record.made_in_place = std::string();
    if (auto written = write(record); !written) {
        record.made_in_place.reset();
        return written;
    }
    auto published = publish_by_entries(os, work, record.target_name, folder, [&](FileIdentity made) -> FsResult<void> {
        record.made_in_place = identity_text(made);
        if (auto written = write(record); !written) {
            record.made_in_place = std::string();
            return written;
        }
        return {};
    });
    if (published) return published;
    // A fill that failed part-way takes back the folder it made while that
    // holds only what it put there: nothing at the name looks like the copy,
    // and the staged rest goes as any failed copy's does. A folder that
    // cannot go stays recorded, for the next start.
    if (!record.made_in_place->empty()) {
        auto gone = remove_folder_made_in_place(os, record.folder, record.target_name, *record.made_in_place,
                                                record.source);
        if (!gone || !*gone) return published;
    }
    record.made_in_place.reset();
    (void)write(record);
    return published;
}

bool written_by_the_run(const CoreOs& os, const Record& record, bool cut_short) {
    if (!record.filled_in_place || record.filled_in_place->empty()) return false;
    auto parent = os.open_path_checked(record.folder);
    auto name = c_path(record.target_name);
    if (!parent || !name) return false;
    auto there = os.kind_at(parent->get(), name->c_str());
    if (!there || (there->first != FsItemKind::Folder && there->first != FsItemKind::File)) return false;
    if (identity_text(there->second) == *record.filled_in_place) return true;
    const bool folder = there->first == FsItemKind::Folder;
    const int flags = folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW : O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
    auto target = open_at_raw(parent->get(), record.target_name, flags);
    auto original = open_at_raw(AT_FDCWD, record.source, flags);
    if (!target || !original || !os.fs_type(target->get())) return false;
    auto only = folder ? holds_only_copies_of(os, target->get(), original->get(), cut_short)
                       : holds_copy_of(target->get(), original->get(), cut_short);
    return only && *only;
}


bool remove_copy_written_in_place(const CoreOs& os, const Record& record) {
    if (!record.filled_in_place || record.filled_in_place->empty()) return false;
    auto parent = os.open_path_checked(record.folder);
    auto name = c_path(record.target_name);
    if (!parent || !name) return false;
    auto there = os.kind_at(parent->get(), name->c_str());
    if (!there) return is_not_found_error(there.error());
    if (there->first == FsItemKind::Folder) {
        auto gone = remove_folder_made_in_place(os, record.folder, record.target_name, *record.filled_in_place,
                                                record.source, true);
        return gone && *gone;
    }
    if (!written_by_the_run(os, record, true)) return false;
    return static_cast<bool>(os.unlink_at(parent->get(), name->c_str(), false));
}

FsResult<RecoveryGuard> RecoveryGuard::begin(const LocalFileSystem& fs, std::shared_ptr<const TransferJournal> journal,
                                             std::string_view source, std::string_view destination,
                                             std::string_view target_name, bool moving,
                                             std::optional<transfer_recovery::SourceItem> source_item) {
    const std::string folder_abs = absolute_path_text(destination);
    Record record;
    record.version = 1;
    record.source = absolute_path_text(source);
    record.target_name = std::string(target_name);
    record.moving = moving;
    record.source_item = std::move(source_item);

    // A record is JSON text: an item whose path is not UTF-8 is copied as its
    // bytes without one, as with no journal. Its original is never touched
    // before the copy is in place, so a run killed meanwhile loses nothing;
    // it may leave its hidden work folder behind.
    const bool recordable = base::is_valid_utf8(record.source) && base::is_valid_utf8(folder_abs) &&
                            base::is_valid_utf8(record.target_name);
    if (!journal || !recordable) {
        auto work = fs.create_work_dir(folder_abs);
        if (!work) return fs_fail(work_folder_failure(work.error()));
        name_work_folder(record, *work, folder_abs);
        if (auto identity = fs.identity(*work)) record.stage_id = std::move(*identity);
        return RecoveryGuard(fs, nullptr, std::move(record));
    }

    // The record names the work folder and is on disk before the folder is
    // made, so that a run killed at any point leaves no work folder the
    // recovery does not know of; the folder's identity follows once it is made.
    for (int attempt = 0; attempt < work_folder_name_tries; ++attempt) {
        name_work_folder(record, join_child(folder_abs, new_work_folder_name()), folder_abs);
        if (!record.is_valid()) return text_fail(ErrorKind::Other, text::path_without_recovery_record);
        if (auto written = journal->write(record); !written) {
            (void)journal->remove(record.id);
            return std::unexpected(written.error());
        }
        auto made = create_named_work_dir(fs.core_os(), folder_abs, record.stage_name);
        if (!made) {
            (void)journal->remove(record.id);
            if (made.error().kind == ErrorKind::AlreadyExists) continue;
            return fs_fail(work_folder_failure(made.error()));
        }
        RecoveryGuard guard(fs, std::move(journal), std::move(record));
        auto identity = fs.identity(guard.work_folder_path());
        if (!identity) return guard;
        guard.record_.stage_id = std::move(*identity);
        if (auto written = guard.store(); !written) {
            guard.active_ = false;
            // The folder goes first: a run killed in between leaves a record
            // whose work folder is gone, which the recovery simply drops.
            (void)fs.remove_dir(guard.work_folder_path());
            (void)guard.journal_->remove(guard.record_.id);
            return fs_fail(written.error());
        }
        return guard;
    }
    return text_fail(ErrorKind::Other, text::no_work_folder);
}

RecoveryGuard::RecoveryGuard(RecoveryGuard&& other) noexcept
    : fs_(other.fs_), journal_(std::move(other.journal_)), record_(std::move(other.record_)),
      published_(other.published_), active_(std::exchange(other.active_, false)) {}

RecoveryGuard::~RecoveryGuard() {
    if (!active_ || !published_) return; // kept for the recovery
    // The emptied folder goes first: a run killed in between leaves a record
    // of a finished transfer, which the recovery completes, never a folder
    // no record names.
    (void)fs_->remove_dir(work_folder_path());
    if (journal_) (void)journal_->remove(record_.id);
}

std::string RecoveryGuard::work_folder_path() const { return join_child(record_.folder, record_.stage_name); }

std::string RecoveryGuard::staged_path() const { return join_child(work_folder_path(), record_.target_name); }

std::string RecoveryGuard::target_path() const { return join_child(record_.folder, record_.target_name); }

FsResult<void> RecoveryGuard::store() const {
    if (!journal_) return {};
    return journal_->write(record_);
}

FsResult<void> RecoveryGuard::record_payload() {
    const std::string copy = record_.filled_in_place ? target_path() : staged_path();
    auto fingerprint = fs_->fingerprint(copy);
    if (!fingerprint) return std::unexpected(fingerprint.error());
    // The record says the copy is complete: it must be on disk before that.
    if (journal_) {
        if (auto synced = sync_tree(copy); !synced) return synced;
    }
    record_.payload = std::move(*fingerprint);
    record_.objects = false;
    return store();
}

FsResult<void> RecoveryGuard::publish_by_entries() {
    const CoreOs& os = fs_->core_os();
    auto folder = os.open_path_checked(record_.folder);
    if (!folder) return std::unexpected(folder.error());
    auto work = os.open_at(folder->get(), record_.stage_name.c_str(), OpenKind::Folder);
    if (!work) return std::unexpected(work.error());
    if (record_.stage_id) {
        auto identity = os.identity_of_fd(work->get());
        if (!identity) return std::unexpected(identity.error());
        if (identity_text(*identity) != *record_.stage_id) return text_fail(ErrorKind::Other, text::item_changed_after_check);
    }
    auto published = fill_in_place(os, work->get(), folder->get(), record_,
                                   [&](const Record&) -> FsResult<void> { return store(); });
    if (!published) return published;
    // What mark_access vouches for (the published folder) is on disk first.
    if (journal_) {
        if (auto synced = sync_tree(join_child(record_.folder, record_.target_name)); !synced) return synced;
    }
    return {};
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

FsResult<void> RecoveryGuard::copy_in_place(std::string_view source, const CopySteer* steer) {
    // The record says an item is being made at the name before it is, so
    // that a run killed before its identity is recorded leaves nothing
    // there that no record knows of.
    record_.filled_in_place = std::string();
    if (auto written = store(); !written) {
        record_.filled_in_place.reset();
        return written;
    }
    auto copied =
        fs_->copy_tree_in_place(source, target_path(), copy_flush(), steer, [&](FileIdentity made) -> FsResult<void> {
            record_.filled_in_place = identity_text(made);
            if (auto written = store(); !written) {
                record_.filled_in_place = std::string();
                return written;
            }
            return {};
        });
    // The name was taken before anything was made at it: the record says so
    // at once, so that a run killed now leaves no claim on the other item
    // (the next start would take an empty one for its own).
    if (!copied && copied.error().kind == ErrorKind::AlreadyExists && record_.filled_in_place &&
        record_.filled_in_place->empty()) {
        record_.filled_in_place.reset();
        (void)store();
    }
    return copied;
}

void RecoveryGuard::discard() {
    abandon();
    // Without its identity the item was never made, or went again at once.
    if (record_.filled_in_place && !record_.filled_in_place->empty() &&
        !remove_copy_written_in_place(fs_->core_os(), record_))
        return;
    if (!remove_work_folder_tree(fs_->core_os(), record_.folder, record_.stage_name, record_.stage_id)) return;
    active_ = false;
    if (journal_) (void)journal_->remove(record_.id);
}

} // namespace vorna::core
