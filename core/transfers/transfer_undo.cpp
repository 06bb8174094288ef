#include "core/transfers/transfer_undo.h"

#include <algorithm>

#include "core/fs/path_text.h"
#include "core/fs/work_folder.h"
#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "base/utf8.h"
#include "core/transfer/source_item.h"
#include "core/transfers/checked_trash.h"
#include "core/transfers/rename_undo.h"
#include "core/transfers/trash_if_unchanged.h"
#include "core/transfers/tree_manifest.h"

namespace vorna::core {

namespace {

// The copy is set aside under the name of a journal record written first, so
// that a run killed before the Trash took it leaves it where the recovery
// puts it back; the record stays only while the copy is kept aside.
TrashIfUnchanged trash_recorded(const std::shared_ptr<const TransferJournal>& journal, const LocalFileSystem& fs,
                                const PlatformTrash& trash, const std::string& item,
                                const std::optional<TreeManifest>& manifest) {
    const std::string name = new_work_folder_name();
    std::optional<transfer_recovery::Record> record;
    // A path no record can carry (not UTF-8) goes unrecorded, as before.
    if (journal && manifest) record = trash_aside_record(absolute_path_text(item), name, std::nullopt);
    if (!record) return trash_if_unchanged(fs, trash, item, manifest);
    if (auto written = journal->write(*record); !written) {
        (void)journal->remove(record->id);
        return trash_result::NotSetAside{TrashError::plain(written.error())};
    }
    auto result = trash_if_unchanged(fs, trash, item, manifest, name);
    if (!std::holds_alternative<trash_result::KeptAside>(result)) (void)journal->remove(record->id);
    return result;
}

// The parents of every item the entry names, each folder once.
std::vector<std::string> folders_of(const TransferReport& report) {
    std::vector<std::string> folders;
    std::vector<std::string> keys;
    const auto add_parent = [&](const std::string& item) {
        auto parent = path_parent(item);
        if (!parent) return;
        std::string key = path_key(*parent);
        if (std::ranges::find(keys, key) != keys.end()) return;
        keys.push_back(std::move(key));
        folders.push_back(std::move(*parent));
    };
    for (const RenameStep& step : report.renames) {
        add_parent(step.source);
        add_parent(step.target);
    }
    for (const CopyRecord& copy : report.copies) add_parent(copy.path);
    for (const TrashTicket& ticket : report.trashed) add_parent(ticket.original_path);
    for (const TrashedMove& move : report.moved_through_trash) {
        add_parent(move.original.original_path);
        add_parent(move.copy_path);
    }
    for (const PendingPair& pair : report.pending_pairs) {
        add_parent(pair.original);
        add_parent(pair.copy);
    }
    return folders;
}

void add_warning(std::vector<std::string>& warnings, const std::optional<std::string>& warning) {
    if (warning) warnings.push_back(*warning);
}

// Removes the emptied work folders around a copy that went to the Trash,
// innermost first, each only while it is still the folder that was made.
void clean_up_work_folders(const LocalFileSystem& fs, const std::string& copy, std::vector<HeldAside>& held_aside) {
    std::optional<std::string> folder = path_parent(copy);
    while (folder) {
        const auto entry = std::ranges::find(held_aside, *folder, &HeldAside::folder);
        if (entry == held_aside.end() || !entry->prefix) return;
        auto fingerprint = fs.fingerprint(*folder);
        if (!fingerprint || fingerprint_prefix(*fingerprint) != *entry->prefix) return;
        (void)fs.remove_dir(*folder);
        if (fs.exists(*folder)) return;
        held_aside.erase(entry);
        folder = path_parent(*folder);
    }
}

void hold_aside(const trash_result::KeptAside& kept, const std::optional<TreeManifest>& manifest,
                const std::optional<std::string>& original, std::vector<PendingCopy>& pending_copies,
                std::vector<HeldAside>& held_aside) {
    held_aside.push_back(HeldAside{base::utf8_lossy(kept.work_folder), kept.prefix});
    pending_copies.push_back(PendingCopy{base::utf8_lossy(kept.held_path), manifest, original});
}

// Keeps the elements whose flag is set, in their order.
template <class T> std::vector<T> kept_in_order(std::vector<T>& items, const std::vector<bool>& keep) {
    std::vector<T> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep[i]) kept.push_back(std::move(items[i]));
    }
    return kept;
}

} // namespace

void undo_moved_pair(const PlatformTrash& trash, const LocalFileSystem& fs, const std::string& original,
                     const std::string& copy, const std::optional<TreeManifest>& manifest,
                     std::vector<PendingCopy>& pending_copies, std::vector<HeldAside>& held_aside,
                     std::vector<PendingPair>& new_pairs, std::vector<std::string>& warnings,
                     const std::shared_ptr<const TransferJournal>& journal) {
    const auto pending = [&] { new_pairs.push_back(PendingPair{original, copy, manifest}); };
    auto kind = fs.item_kind(copy);
    if (!kind) {
        if (!is_not_found_error(kind.error())) pending();
        return;
    }
    if (auto same = fs.same_tree(original, copy); !same || !*same) return pending();
    auto result = trash_recorded(journal, fs, trash, copy, manifest);
    if (auto* done = std::get_if<trash_result::Done>(&result)) {
        add_warning(warnings, done->warning);
    } else if (std::holds_alternative<trash_result::NotSetAside>(result)) {
        pending();
    } else if (auto* kept = std::get_if<trash_result::KeptAside>(&result)) {
        hold_aside(*kept, manifest, original, pending_copies, held_aside);
    }
}

UndoResult undo_last_transfer(TransferQueue& queue, const LocalFileSystem& fs, const PlatformTrash& trash) {
    if (queue.history.empty()) return NothingToUndo{};
    // A move that deleted originals for good cannot be reversed, and an Undo
    // that went past it would reverse older work the user did not mean: it
    // stays the newest step, and every Undo says so and changes nothing.
    if (!queue.history.back().deleted_for_good.empty())
        return issue(LocalizedMessage(text::move_cannot_be_undone));
    TransferReport report = std::move(queue.history.back());
    queue.history.pop_back();
    UndoOutcome outcome;
    outcome.job_class = report.job_class;
    outcome.folders = folders_of(report);

    if (!report.renames.empty()) {
        auto undone = undo_renames(fs, report.renames);
        if (undone) {
            report.renames = std::move(undone->still_in_effect);
            queue.history.push_back(std::move(report));
            return std::move(undone->issue);
        }
        outcome.done += report.renames.size();
        for (auto step = report.renames.rbegin(); step != report.renames.rend(); ++step)
            outcome.moved.emplace_back(step->target, step->source);
        report.renames.clear();
    }

    // Copies, newest first.
    std::vector<bool> keep_copy(report.copies.size(), false);
    std::vector<PendingCopy> new_pending;
    for (std::size_t i = report.copies.size(); i-- > 0;) {
        const CopyRecord& copy = report.copies[i];
        auto kind = fs.item_kind(copy.path);
        if (!kind) {
            if (is_not_found_error(kind.error())) ++outcome.done;
            else keep_copy[i] = true;
            continue;
        }
        auto result = trash_recorded(queue.journal, fs, trash, copy.path, copy.manifest);
        if (auto* done = std::get_if<trash_result::Done>(&result)) {
            ++outcome.done;
            add_warning(outcome.warnings, done->warning);
        } else if (std::holds_alternative<trash_result::NotSetAside>(result)) {
            auto present = item_present(fs, copy.path);
            if (!present || *present) keep_copy[i] = true;
            else ++outcome.done;
        } else if (std::holds_alternative<trash_result::GoneNotConfirmed>(result)) {
            ++outcome.done;
        } else if (auto* kept = std::get_if<trash_result::KeptAside>(&result)) {
            hold_aside(*kept, copy.manifest, std::nullopt, new_pending, report.held_aside);
        }
        // NotVerified: the copy changed since; it is left alone and forgotten.
    }
    report.copies = kept_in_order(report.copies, keep_copy);

    // Pending copies, in order.
    std::vector<PendingCopy> still_pending;
    for (PendingCopy& copy : report.pending_copies) {
        const auto stays = [&] { still_pending.push_back(copy); };
        if (!fs.exists(copy.path)) {
            stays();
            continue;
        }
        if (copy.original) {
            if (auto same = fs.same_tree(*copy.original, copy.path); !same || !*same) {
                stays();
                continue;
            }
        }
        auto result = trash_recorded(queue.journal, fs, trash, copy.path, copy.manifest);
        if (auto* done = std::get_if<trash_result::Done>(&result)) {
            add_warning(outcome.warnings, done->warning);
            clean_up_work_folders(fs, copy.path, report.held_aside);
            ++outcome.done;
        } else if (std::holds_alternative<trash_result::GoneNotConfirmed>(result)) {
            ++outcome.done;
        } else if (auto* kept = std::get_if<trash_result::KeptAside>(&result)) {
            hold_aside(*kept, copy.manifest, copy.original, still_pending, report.held_aside);
        } else {
            stays();
        }
    }
    report.pending_copies = std::move(still_pending);
    for (PendingCopy& copy : new_pending) report.pending_copies.push_back(std::move(copy));

    // Items the job sent to the Trash, newest first.
    std::vector<bool> keep_ticket(report.trashed.size(), false);
    for (std::size_t i = report.trashed.size(); i-- > 0;) {
        if (trash.restore(report.trashed[i])) ++outcome.done;
        else keep_ticket[i] = true;
    }
    report.trashed = kept_in_order(report.trashed, keep_ticket);

    std::vector<PendingPair> pairs;
    for (PendingPair& pair : std::exchange(report.pending_pairs, {})) {
        undo_moved_pair(trash, fs, pair.original, pair.copy, pair.manifest, report.pending_copies, report.held_aside,
                        pairs, outcome.warnings, queue.journal);
    }

    // Moves through the Trash, newest first: the original comes back, then the copy goes.
    std::vector<bool> keep_move(report.moved_through_trash.size(), false);
    for (std::size_t i = report.moved_through_trash.size(); i-- > 0;) {
        const TrashedMove& move = report.moved_through_trash[i];
        if (!trash.restore(move.original)) {
            keep_move[i] = true;
            continue;
        }
        ++outcome.done;
        outcome.moved.emplace_back(move.copy_path, move.original.original_path);
        undo_moved_pair(trash, fs, move.original.original_path, move.copy_path, move.copy_manifest,
                        report.pending_copies, report.held_aside, pairs, outcome.warnings, queue.journal);
    }
    report.moved_through_trash = kept_in_order(report.moved_through_trash, keep_move);
    report.pending_pairs = std::move(pairs);

    outcome.left = report.copies.size() + report.trashed.size() + report.moved_through_trash.size() +
                   report.pending_copies.size() + report.pending_pairs.size();
    for (const PendingCopy& copy : report.pending_copies) outcome.pending.push_back(copy.path);
    if (outcome.left != 0) queue.push_history(std::move(report));
    return outcome;
}

} // namespace vorna::core
