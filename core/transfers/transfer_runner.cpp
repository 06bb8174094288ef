#include "core/transfers/transfer_runner.h"

#include <algorithm>
#include <functional>

#include "core/naming/numbered_name.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "base/utf8.h"
#include "core/transfer/entry_publish.h"
#include "core/transfer/recovery_guard.h"
#include "core/transfer/work_folder.h"
#include "core/transfers/checked_trash.h"
#include "core/transfers/job_pace.h"
#include "core/transfers/rename_job.h"
#include "core/transfers/share_failure.h"
#include "core/transfers/trash_if_unchanged.h"
#include "core/transfers/tree_manifest.h"

namespace vorna::core {

namespace {

void fail(TransferOutcome& outcome, std::string_view item, TransferIssue why) {
    outcome.failures.emplace_back(std::string(item), std::move(why));
}

LocalizedMessage message_with_error(TextId id, const FsError& error) { return LocalizedMessage(id).with_failure("error", error); }

LocalizedMessage message_with_error(TextId id, const TrashError& error) {
    return LocalizedMessage(id).with_message("error", error.message());
}

bool is_drive_or_unc(std::string_view path) {
    const bool drive = path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
                       path[1] == ':';
    return drive || path.starts_with("\\\\");
}

std::string chosen_name(std::string_view item, std::string_view destination, const std::optional<std::string>& wanted) {
    if (wanted && !wanted->empty() && wanted->find('/') == std::string::npos &&
        !(is_drive_or_unc(destination) && wanted->find('\\') != std::string::npos)) {
        return *wanted;
    }
    return std::string(path_file_name(item));
}

bool same_folder(std::string_view item, std::string_view destination) {
    const auto parent = path_parent(item);
    return parent && path_key(*parent) == path_key(destination);
}

std::string path_text(std::string_view path) { return base::utf8_lossy(path); }

// An item's failure from an error met on the way from the item to the
// destination: what it means on a share, where it was met on one, else the
// error's own issue.
TransferIssue issue_on(const LocalFileSystem& fs, std::string_view item, std::string_view destination,
                       const FsError& error) {
    if (auto on_share = share_failure(fs, {item, destination}, error)) return issue(std::move(*on_share));
    return issue_from_io_error(error);
}

// The original of a move that no Trash can take, deleted for good once its
// copy is in place, as the user agreed before the move: only while it is
// still the item listed before the copy and the copy still stands as it was
// made, and never through a link. Once any of it went, there is no original
// left for an Undo to bring back and the copy is all that holds it: the
// report records the step as one Undo cannot reverse, so that an Undo stops
// there instead of reaching the work before it. While the original stays
// whole, the copy is kept as a copy (`keep_copy`), for Undo to remove.
void delete_original_for_good(const LocalFileSystem& fs, const PlatformTrash& trash, std::string_view item,
                              const std::string& target, const std::optional<TreeManifest>& source_manifest,
                              const std::optional<TreeManifest>& copy_manifest,
                              const std::optional<SourceItem>& current, std::string_view work_name,
                              TransferOutcome& outcome, TransferReport& report,
                              const std::function<void()>& keep_copy) {
    const auto copy_intact = [&] {
        if (!copy_manifest) return false;
        auto now = list_tree(fs, target);
        return now && *now == *copy_manifest;
    };
    const std::optional<TreeManifest> expected = current ? source_manifest : std::nullopt;
    auto result = delete_if_unchanged(fs, trash, item, expected, current ? *current->object : std::string(), work_name,
                                      copy_intact);
    const bool gone_in_part = std::holds_alternative<delete_result::Deleted>(result) ||
                              std::holds_alternative<delete_result::PartlyDeleted>(result) ||
                              std::holds_alternative<delete_result::NotConfirmed>(result);
    if (gone_in_part) report.deleted_for_good.emplace_back(item);
    if (std::holds_alternative<delete_result::Deleted>(result)) {
        outcome.created.push_back(target);
        outcome.moved.emplace_back(std::string(item), target);
    } else if (std::holds_alternative<trash_result::NotVerified>(result)) {
        keep_copy();
        outcome.originals_kept.emplace_back(item);
        fail(outcome, item, issue(transfer_issue::CopyNotVerified{}));
    } else if (auto* kept = std::get_if<trash_result::NotSetAside>(&result)) {
        keep_copy();
        outcome.originals_kept.emplace_back(item);
        fail(outcome, item, issue(message_with_error(429, kept->error)));
    } else if (auto* aside = std::get_if<trash_result::KeptAside>(&result)) {
        keep_copy();
        fail(outcome, item,
             issue(LocalizedMessage(427).with_display("held", aside->held_path).with_failure("error", aside->error)));
    } else if (auto* partly = std::get_if<delete_result::PartlyDeleted>(&result)) {
        // What is left of the original is no longer whole: the copy is all
        // that holds the rest, so it is no copy Undo may remove.
        outcome.created.push_back(target);
        if (partly->held_path) {
            fail(outcome, item,
                 issue(LocalizedMessage(427).with_display("held", *partly->held_path).with_failure("error",
                                                                                                 partly->error)));
        } else {
            fail(outcome, item, issue(message_with_error(text::original_partly_deleted, partly->error)));
        }
    } else if (auto* gone = std::get_if<delete_result::NotConfirmed>(&result)) {
        outcome.created.push_back(target);
        fail(outcome, item, issue(message_with_error(430, gone->error)));
    }
}

// Steps 8 and on of an item: the copy through a work folder, and for a move
// the original's way to the Trash. The guard ends when this returns.
void copy_item(const LocalFileSystem& fs, const PlatformTrash& trash,
               const std::shared_ptr<const TransferJournal>& journal, const std::optional<SourceItem>& planned,
               std::string_view item, std::string_view destination, const std::string& target, bool move,
               TransferOutcome& outcome, TransferReport& report, const CopySteer* steer, OriginalRemoval removal) {
    std::optional<TreeManifest> source_manifest;
    if (auto listed = list_tree(fs, item)) source_manifest = std::move(*listed);
    std::optional<SourceItem> current;
    if (auto read = read_source_item(fs, item); read && read->object) current = std::move(*read);
    const std::optional<SourceItem> source_item = planned ? planned : current;

    if (!go_on(steer)) {
        outcome.stopped = true;
        return;
    }
    // A share's bridge is asked for no rename per file: the copy is written
    // at its place, the journal naming what was made there first.
    const bool in_place = fs.writes_in_place(destination);
    auto guard = RecoveryGuard::begin(fs, journal, item, destination, path_file_name(target), move, source_item);
    if (!guard) {
        auto on_share = share_failure(fs, {item, destination}, guard.error());
        return fail(outcome, item, on_share ? issue(std::move(*on_share)) : issue_from_guard_error(guard.error()));
    }
    const std::string staged = in_place ? guard->target_path() : guard->staged_path();
    // Stopped before it is published, the copy leaves nothing behind and the original where it was.
    const auto stop = [&] {
        guard->discard();
        outcome.stopped = true;
    };
    // What the discard of a copy written in place leaves at its name: it
    // takes back only what the copy wrote there (a file a person put into
    // the folder, or a copied file whose original changed meanwhile, keeps
    // the folder), and another item that took the name is not the copy's.
    const auto left_at_place = [&] {
        const auto& made = guard->record().filled_in_place;
        return in_place && made && !made->empty() && fs.exists(staged);
    };
    // A copy made that does not match its original: one that stays at its
    // place is named.
    const auto discard_unkept = [&](TransferIssue why) {
        guard->discard();
        if (!left_at_place()) return fail(outcome, item, std::move(why));
        fail(outcome, item,
             issue(LocalizedMessage(text::copy_failed_partial_at_place)
                       .with_display("partial", staged)
                       .with_message("error", LocalizedMessage(416))));
    };

    auto copied = in_place ? guard->copy_in_place(item, steer) : fs.copy_tree(item, staged, guard->copy_flush(), steer);
    if (!copied) {
        if (is_copy_stopped(copied.error())) return stop();
        guard->discard();
        if (in_place ? left_at_place() : fs.exists(staged)) {
            const TextId row = in_place ? text::copy_failed_partial_at_place : TextId{428};
            return fail(outcome, item,
                        issue(LocalizedMessage(row).with_display("partial", staged).with_failure("error",
                                                                                               copied.error())));
        }
        return fail(outcome, item, issue_on(fs, item, destination, copied.error()));
    }
    // A stop that came while the last file went out (a share's bridge sends
    // a file at its close) ends the copy before it is read back.
    if (!go_on(steer)) return stop();
    FsResult<bool> same = false;
    {
        const CopySteer::Step comparing(steer);
        same = fs.same_tree(item, staged);
    }
    if (!same || !*same) {
        auto on_share = same ? std::nullopt : share_failure(fs, {item, destination}, same.error());
        if (on_share) {
            guard->discard();
            return fail(outcome, item, issue(std::move(*on_share)));
        }
        return discard_unkept(issue(transfer_issue::CopyNotVerified{}));
    }
    if (!go_on(steer)) return stop();
    if (source_item) {
        auto now = read_source_item(fs, item);
        if (!now || !SourceItem::same_item(*source_item, *now))
            return discard_unkept(issue(transfer_issue::ItemReplaced{}));
    }
    std::optional<TreeManifest> copy_manifest;
    if (auto listed = list_tree(fs, staged)) copy_manifest = std::move(*listed);
    if (auto recorded = guard->record_payload(); !recorded) {
        guard->discard();
        return fail(outcome, item, issue_on(fs, item, destination, recorded.error()));
    }
    // Written in place, the copy is at its name already.
    if (auto published = in_place ? FsResult<void>() : fs.rename(staged, target); !published) {
        // A destination that cannot rename a folder into place gets it made
        // there and filled entry by entry; one refused before anything went
        // in leaves the staged copy whole, as a failed rename does.
        const bool by_entries = folder_rename_refused(published.error()) &&
                                fs.item_kind(staged).value_or(FsItemKind::Other) == FsItemKind::Folder;
        if (!by_entries) {
            guard->discard();
            return fail(outcome, item, issue_on(fs, item, destination, published.error()));
        }
        if (auto filled = guard->publish_by_entries(); !filled) {
            if (!guard->record().made_in_place) {
                guard->discard();
                return fail(outcome, item, issue_on(fs, item, destination, filled.error()));
            }
            // Part of it stands at its name and could not be taken back: the
            // message names it, and the record stays for the next start.
            return fail(outcome, item,
                        issue(LocalizedMessage(text::copy_failed_folder_left_incomplete)
                                  .with_display("target", target)
                                  .with_failure("error", filled.error())));
        }
        // The folders are new ones: Undo knows the copy by what stands now.
        copy_manifest.reset();
        if (auto listed = list_tree(fs, target)) copy_manifest = std::move(*listed);
    }
    guard->set_published();
    // What follows runs to its end: a stop asked from here on waits for it.
    if (steer != nullptr) steer->commit();

    // From here on the copy stands at its name: whatever happens next, it is
    // listed as created and recorded for Undo.
    const auto keep_copy = [&] {
        report.copies.push_back(CopyRecord{target, copy_manifest});
        outcome.created.push_back(target);
        outcome.copied.emplace_back(std::string(item), target);
    };
    if (auto applied = fs.apply_access(target); !applied) {
        keep_copy();
        const FsError& error = applied.error();
        if (move) {
            outcome.originals_kept.emplace_back(item);
            return fail(outcome, item,
                        issue(LocalizedMessage(421).with_display("target", target).with_failure("error", error)));
        }
        return fail(outcome, item, issue(LocalizedMessage(422).with_display("target", target).with_failure("error", error)));
    }
    guard->mark_access();
    if (!move) return keep_copy();
    if (removal == OriginalRemoval::DeleteWithoutTrash && !trash.serves(item))
        return delete_original_for_good(fs, trash, item, target, source_manifest, copy_manifest, current,
                                        guard->record().stage_name, outcome, report, keep_copy);

    // The original is set aside under the work folder's name while the
    // record still stands, so a run killed before the Trash took it leaves it
    // where the recovery looks for it.
    auto result = trash_if_unchanged(fs, trash, item, source_manifest, guard->record().stage_name);
    if (auto* done = std::get_if<trash_result::Done>(&result)) {
        report.moved_through_trash.push_back(TrashedMove{std::move(done->ticket), copy_manifest, target});
        outcome.moved.emplace_back(std::string(item), target);
        if (done->warning) {
            outcome.notices.emplace_back(std::string(item),
                                         issue(LocalizedMessage(423).with_arg("warning", *done->warning)));
        }
        outcome.created.push_back(target);
    } else if (std::holds_alternative<trash_result::NotVerified>(result)) {
        // The original changed during the copy and stays; the copy stays too,
        // and is recorded so that Undo can remove it.
        keep_copy();
        outcome.originals_kept.emplace_back(item);
        fail(outcome, item, issue(transfer_issue::CopyNotVerified{}));
    } else if (auto* not_aside = std::get_if<trash_result::NotSetAside>(&result)) {
        bool still_there = false;
        if (current) {
            auto now = read_source_item(fs, item);
            still_there = now && SourceItem::same_item(*current, *now);
        }
        if (still_there) outcome.originals_kept.emplace_back(item);
        keep_copy();
        fail(outcome, item, issue(message_with_error(still_there ? 429 : 430, not_aside->error)));
    } else if (auto* gone = std::get_if<trash_result::GoneNotConfirmed>(&result)) {
        outcome.created.push_back(target);
        const bool without_record = std::holds_alternative<TrashedWithoutRecord>(gone->error.payload);
        fail(outcome, item, issue(message_with_error(without_record ? 425 : 426, gone->error)));
    } else if (auto* kept = std::get_if<trash_result::KeptAside>(&result)) {
        keep_copy();
        fail(outcome, item,
             issue(LocalizedMessage(427).with_display("held", kept->held_path).with_failure("error", kept->error)));
    }
}

const SourceItem* planned_for(const TransferJob& job, std::string_view item) {
    for (const auto& [path, source] : job.planned) {
        if (path == item) return &source;
    }
    return nullptr;
}

std::optional<SourceItem> optional_of(const SourceItem* item) {
    return item ? std::optional<SourceItem>(*item) : std::nullopt;
}

void run_trash(const LocalFileSystem& fs, const FileOperation& operation, const PlatformTrash& trash,
               TransferOutcome& outcome, TransferReport& report, JobPace& pace) {
    std::vector<std::string> sorted = operation.items;
    std::ranges::stable_sort(sorted, std::greater<>{}, [](const std::string& s) { return s.size(); });
    std::vector<std::string> items;
    for (std::string& item : sorted)
        if (items.empty() || path_key(items.back()) != path_key(item)) items.push_back(std::move(item));
    pace.chosen(std::move(items));
    for (const std::string& item : pace.items()) {
        if (!pace.go_on()) break;
        const JobPace::Item ends(pace);
        auto ticket = trash.trash(item);
        if (!ticket && ticket.error().no_trash_on_volume()) {
            // No Trash serves the item's volume: the window offers to delete
            // it instead, as it is now (an item that cannot be read is not offered).
            if (auto now = fs.fingerprint_and_identity(item))
                outcome.no_trash.push_back(NoTrashItem{item, std::move(now->fingerprint), std::move(now->identity)});
            fail(outcome, item, issue(LocalizedMessage(text::item_has_no_trash_on_volume)));
            continue;
        }
        if (!ticket) {
            fail(outcome, item, issue_from_io_error(ticket.error().error));
            continue;
        }
        outcome.created.push_back(item);
        report.trashed.push_back(std::move(*ticket));
    }
}

} // namespace

void transfer_item(const LocalFileSystem& fs, const PlatformTrash& trash,
                   const std::shared_ptr<const TransferJournal>& journal, const std::optional<SourceItem>& planned,
                   std::string_view item, std::string_view destination, const std::optional<std::string>& new_name,
                   bool move, ConflictChoice choice, TransferOutcome& outcome, TransferReport& report,
                   const CopySteer* steer, OriginalRemoval removal) {
    if (outcome.stopped) return;
    auto kind = fs.item_kind(item);
    if (!kind) return fail(outcome, item, issue_on(fs, item, destination, kind.error()));
    if (planned) {
        auto current = read_source_item(fs, item);
        if (!current || !SourceItem::same_item(*planned, *current)) {
            return fail(outcome, item, issue(transfer_issue::ItemReplaced{}));
        }
    }
    if (move && same_folder(item, destination)) {
        outcome.skipped.emplace_back(item);
        return;
    }
    if (*kind == FsItemKind::Folder) {
        auto resolved_item = fs.canonicalize(item);
        if (!resolved_item) return fail(outcome, item, issue_on(fs, item, destination, resolved_item.error()));
        auto resolved_destination = fs.canonicalize(destination);
        if (!resolved_destination)
            return fail(outcome, item, issue_on(fs, item, destination, resolved_destination.error()));
        if (path_key_within(path_text(*resolved_destination), path_text(*resolved_item))) {
            return fail(outcome, item, issue(transfer_issue::FolderIntoItself{}));
        }
    }

    const std::string name = chosen_name(item, destination, new_name);
    std::string target = join_path(destination, name);
    if (fs.exists(target)) {
        switch (choice) {
        case ConflictChoice::None: return fail(outcome, item, issue(transfer_issue::NameInUse{}));
        case ConflictChoice::Skip: outcome.skipped.emplace_back(item); return;
        case ConflictChoice::KeepBoth:
            if (fs.exists(join_path(destination, name))) {
                for (std::uint64_t n = 2;; ++n) {
                    std::string candidate = join_path(destination, numbered_name(name, n));
                    if (!fs.exists(candidate)) {
                        target = std::move(candidate);
                        break;
                    }
                }
            }
            break;
        }
    }

    if (move) {
        auto fingerprint = fs.fingerprint(item);
        auto identity = fs.identity(item);
        auto renamed = fs.rename(item, target);
        if (renamed) {
            if (fingerprint && identity)
                report.renames.push_back(
                    RenameStep{std::string(item), target, std::move(*fingerprint), std::move(*identity)});
            outcome.moved.emplace_back(std::string(item), target);
            outcome.created.push_back(target);
            return;
        }
        if (renamed.error().kind != ErrorKind::CrossesDevices) {
            if (*kind == FsItemKind::Folder) {
                if (auto refused = folder_move_refused(fs, item, target, renamed.error()))
                    return fail(outcome, item, issue(std::move(*refused)));
            }
            return fail(outcome, item, issue_on(fs, item, destination, renamed.error()));
        }
    }
    copy_item(fs, trash, journal, planned, item, destination, target, move, outcome, report, steer, removal);
}

TransferRun run_transfer_job(const TransferJob& job, const LocalFileSystem& fs, const PlatformTrash& trash,
                             std::shared_ptr<const TransferJournal> journal, std::shared_ptr<JobSoFar> so_far) {
    const FileOperation& operation = job.operation;
    TransferRun run;
    run.outcome.job_id = job.id;
    run.outcome.job_class = operation_class(operation.kind);
    run.report.job_class = run.outcome.job_class;
    auto& [outcome, report] = run;

    JobPace pace(job.steer.get(), outcome, report, std::move(so_far));
    switch (operation.kind) {
    case OperationKind::Copy:
    case OperationKind::Move:
        pace.chosen(drop_nested_items(fs, operation.items));
        for (const std::string& item : pace.items()) {
            if (!pace.go_on()) break;
            const JobPace::Item ends(pace);
            std::optional<std::string> name;
            const auto at = std::ranges::find(operation.items, item);
            const auto index = static_cast<std::size_t>(at - operation.items.begin());
            if (index < operation.names.size()) name = operation.names[index];
            transfer_item(fs, trash, journal, optional_of(planned_for(job, item)), item, operation.destination, name,
                          operation.kind == OperationKind::Move, operation.conflict, outcome, report, job.steer.get(),
                          operation.delete_originals_without_trash ? OriginalRemoval::DeleteWithoutTrash
                                                                   : OriginalRemoval::Trash);
        }
        break;
    case OperationKind::Duplicate:
        pace.chosen(drop_nested_items(fs, operation.items));
        for (const std::string& item : pace.items()) {
            if (!pace.go_on()) break;
            const JobPace::Item ends(pace);
            const auto parent = path_parent(item);
            if (!parent) continue;
            transfer_item(fs, trash, journal, optional_of(planned_for(job, item)), item, *parent, std::nullopt, false,
                          ConflictChoice::KeepBoth, outcome, report, job.steer.get());
        }
        break;
    case OperationKind::BatchRename: run_batch_rename(fs, operation, outcome, report, pace); break;
    case OperationKind::Trash: run_trash(fs, operation, trash, outcome, report, pace); break;
    case OperationKind::CheckedTrash: run_checked_trash(fs, trash, operation, outcome, report, pace, journal); break;
    }
    report.group = job.group;
    return run;
}

std::optional<TransferOutcome> run_next_transfer_job(TransferQueue& queue, const LocalFileSystem& fs,
                                                     const PlatformTrash& trash) {
    if (queue.jobs.empty()) return std::nullopt;
    TransferJob job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    TransferRun run = run_transfer_job(job, fs, trash, queue.journal);
    queue.file_report(std::move(run.report));
    return std::move(run.outcome);
}

std::vector<std::string> drop_nested_items(const LocalFileSystem& fs, const std::vector<std::string>& items) {
    return top_level_items(fs, items).items;
}

TopLevelItems top_level_items(const LocalFileSystem& fs, const std::vector<std::string>& items) {
    std::vector<std::string> folders;
    std::vector<bool> is_folder(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (auto kind = fs.item_kind(items[i]); kind && *kind == FsItemKind::Folder) {
            folders.push_back(items[i]);
            is_folder[i] = true;
        }
    }
    TopLevelItems top;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::string key = path_key(item);
        const bool nested = std::ranges::any_of(
            folders, [&](const std::string& folder) { return key != path_key(folder) && path_key_within(item, folder); });
        if (nested) continue;
        top.items.push_back(item);
        if (is_folder[i]) top.folders.push_back(item);
    }
    return top;
}

std::vector<std::string> conflicting_items(const LocalFileSystem& fs, const std::vector<std::string>& items,
                                           std::string_view destination) {
    std::vector<std::string> conflicting;
    for (const std::string& item : items) {
        if (fs.exists(join_path(destination, path_file_name(item)))) conflicting.push_back(item);
    }
    return conflicting;
}

std::vector<std::string> transferred_items(const FileOperation& operation, const TransferOutcome& outcome) {
    std::vector<std::string> left_out;
    for (const auto& [path, why] : outcome.failures) left_out.push_back(path_key(path));
    for (const std::string& path : outcome.skipped) left_out.push_back(path_key(path));
    std::vector<std::string> kept;
    for (const std::string& item : operation.items) {
        if (std::ranges::find(left_out, path_key(item)) == left_out.end()) kept.push_back(item);
    }
    return kept;
}

std::vector<std::string> refresh_folders_for(const FileOperation& operation) {
    std::vector<std::string> folders;
    std::vector<std::string> keys;
    const auto add = [&](std::string folder) {
        std::string key = path_key(folder);
        if (std::ranges::find(keys, key) != keys.end()) return;
        keys.push_back(std::move(key));
        folders.push_back(std::move(folder));
    };
    if (operation.kind != OperationKind::Copy) {
        for (const std::string& item : operation.items) {
            if (auto parent = path_parent(item)) add(std::move(*parent));
        }
    }
    if (operation.kind == OperationKind::Copy || operation.kind == OperationKind::Move) add(operation.destination);
    return folders;
}

} // namespace vorna::core
