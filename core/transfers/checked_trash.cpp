#include "core/transfers/checked_trash.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>

#include "core/fs/path_text.h"
#include "core/fs/rename.h"
#include "core/fs/work_folder.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/transfer/put_back.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

namespace {

bool companion_matches(const DirHandle& folder, const TrashTarget& target) {
    if (!target.companion) return true;
    const TrashCompanion& companion = *target.companion;
    auto now = folder.child_metadata(companion.name);
    return now && now->kind == FsItemKind::File && now->device == companion.device &&
           now->inode == companion.inode && now->fingerprint() == companion.fingerprint;
}

TransferIssue not_verified() { return issue(transfer_issue::CopyNotVerified{}); }

std::optional<TransferIssue> set_aside_and_trash(const PlatformTrash& trash, std::string_view item,
                                                 const TrashTarget& target, const DirHandle& folder,
                                                 const WorkFolder& work, TransferOutcome& outcome,
                                                 TransferReport& report);

// One item; the result is its failure, or none when it went to the Trash.
std::optional<TransferIssue> trash_checked_item(const LocalFileSystem& fs, const PlatformTrash& trash,
                                                const std::shared_ptr<const TransferJournal>& journal,
                                                std::string_view item, const TrashTarget& target,
                                                TransferOutcome& outcome, TransferReport& report) {
    auto folder = fs.open_dir(target.folder);
    if (!folder) return is_not_found_error(folder.error()) ? not_verified() : issue_from_io_error(folder.error());
    if (folder->identity() != FileIdentity{target.folder_device, target.folder_inode} ||
        !companion_matches(*folder, target)) {
        return not_verified();
    }
    if (!ItemFingerprint::matches(folder->child_metadata(target.name), target)) return not_verified();

    if (target.name.find('\0') != std::string::npos) {
        return issue_from_io_error(text_error(ErrorKind::InvalidInput, text::path_has_nul));
    }
    // The record names the work folder and is on disk before the folder is
    // made, so that a run killed at any point leaves nothing the recovery
    // does not know of; it goes only once the item has left the folder (to
    // the Trash or back).
    const std::string work_name = new_work_folder_name();
    std::optional<transfer_recovery::Record> record;
    // A path no record can carry (not UTF-8) goes unrecorded, as before.
    if (journal) record = trash_aside_record(join_path(absolute_path_text(folder->path()), target.name),
                                             work_name, std::nullopt);
    if (record) {
        if (auto written = journal->write(*record); !written) {
            (void)journal->remove(record->id);
            return issue_from_io_error(written.error());
        }
    }
    const auto unrecorded = [&](const FsError& error) {
        if (record) (void)journal->remove(record->id);
        return issue_from_io_error(error);
    };
    const int copy = ::fcntl(folder->fd(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return unrecorded(FsError::last_os());
    std::optional<WorkFolder> work;
    if (auto made = WorkFolder::create(folder->os(), base::UniqueFd(copy), folder->path(), work_name)) {
        work.emplace(std::move(*made));
    } else {
        return unrecorded(made.error());
    }
    auto failed = set_aside_and_trash(trash, item, target, *folder, *work, outcome, report);
    const bool still_held = !is_not_found_error(work->os().stat_at(work->work_fd(), target.name));
    work.reset();
    if (record && !still_held) (void)journal->remove(record->id);
    return failed;
}

std::optional<TransferIssue> set_aside_and_trash(const PlatformTrash& trash, std::string_view item,
                                                 const TrashTarget& target, const DirHandle& folder,
                                                 const WorkFolder& work, TransferOutcome& outcome,
                                                 TransferReport& report) {
    if (auto moved = renameat_no_replace(folder.os(), folder.fd(), target.name, work.work_fd(), target.name);
        !moved) {
        return issue_from_io_error(moved.error());
    }

    auto held = work.os().stat_at(work.work_fd(), target.name);
    if (!ItemFingerprint::matches(held, target) || !companion_matches(folder, target)) {
        auto back = put_back_into_place(work, target.name, target.folder, std::nullopt);
        return back ? not_verified() : issue_from_io_error(back.error());
    }
    auto held_path = work.item_path(target.name, held->identity());
    if (!held_path) {
        auto back = put_back_into_place(work, target.name, target.folder, held_path.error());
        return issue_from_io_error(back ? held_path.error() : back.error());
    }

    auto trashed = trash.trash_from(*held_path, item);
    if (!trashed) {
        const auto* warned = std::get_if<TrashedWithWarning>(&trashed.error().payload);
        if (!warned) {
            if (is_not_found_error(work.os().stat_at(work.work_fd(), target.name))) {
                return issue_from_io_error(trashed.error().error);
            }
            auto back = put_back_into_place(work, target.name, target.folder, trashed.error().error);
            if (trashed.error().no_trash_on_volume() &&
                ItemFingerprint::matches(folder.child_metadata(target.name), target)) {
                // Back in its place, and still the item that was chosen: the
                // window offers to delete it there instead.
                outcome.no_trash.push_back(NoTrashItem{
                    std::string(item), target.fingerprint,
                    identity_text(FileIdentity{target.item_device, target.item_inode})});
                return issue(LocalizedMessage(text::item_has_no_trash_on_volume));
            }
            return issue_from_io_error(back ? trashed.error().error : back.error());
        }
        outcome.notices.emplace_back(std::string(item),
                                     issue(LocalizedMessage(424).with_arg("warning", warned->warning)));
        trashed = TrashTicket{std::string(item), warned->location};
    }
    outcome.created.emplace_back(item);
    report.trashed.push_back(std::move(*trashed));
    return std::nullopt;
}

} // namespace

bool ItemFingerprint::matches(const FsResult<ChildMetadata>& now, const TrashTarget& target) {
    return now && now->device == target.item_device && now->inode == target.item_inode &&
           now->fingerprint() == target.fingerprint;
}

std::optional<transfer_recovery::Record> trash_aside_record(std::string_view item, std::string_view stage_name,
                                                            std::optional<FileIdentity> stage) {
    const auto parent = path_parent(item);
    if (!parent || parent->empty() || !stage_name.starts_with(work_folder_prefix)) return std::nullopt;
    transfer_recovery::Record record;
    record.id = std::string(stage_name.substr(work_folder_prefix.size()));
    record.source = std::string(item);
    record.folder = std::string(*parent);
    record.stage_name = std::string(stage_name);
    record.target_name = std::string(path_file_name(item));
    record.moving = true;
    // Nothing was staged: a recovery that does not know this form holds the
    // folder instead of publishing from it.
    record.abandoned = true;
    if (stage) record.stage_id = identity_text(*stage);
    if (!record.is_valid() || !transfer_recovery::record_text(record)) return std::nullopt;
    return record;
}

void run_checked_trash(const LocalFileSystem& fs, const PlatformTrash& trash, const FileOperation& operation,
                       TransferOutcome& outcome, TransferReport& report, JobPace& pace,
                       const std::shared_ptr<const TransferJournal>& journal) {
    pace.chosen(operation.items);
    for (std::size_t i = 0; i < operation.items.size(); ++i) {
        if (!pace.go_on()) break;
        const JobPace::Item ends(pace);
        const std::string& item = operation.items[i];
        std::optional<TransferIssue> failed =
            i < operation.trash_targets.size()
                ? trash_checked_item(fs, trash, journal, item, operation.trash_targets[i], outcome, report)
                : not_verified();
        if (failed) outcome.failures.emplace_back(item, std::move(*failed));
    }
}

} // namespace vorna::core
