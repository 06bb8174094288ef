// The start-up recovery of transfers that an earlier run left unfinished.
//
// For every trustworthy journal record whose run has ended, the recovery
// either finishes the transfer (the staged copy is provably complete and the
// original unchanged, so it is put in place), completes the last bookkeeping
// of a transfer that was already in place, or holds it: nothing moves, the
// work folder and its content stay, and the report names where it is. A work
// folder a killed run made but put nothing into goes silently with its
// record, and so does the unfinished copy of an original still unchanged in
// its place, or a verified one that cannot be published while its files
// still equal the original's (an extraction's record is abandoned from the start: its work
// folder is only ever removed this way). It never deletes an original and never replaces anything. A move's original
// found set aside beside its old place (a run killed on its way to the Trash)
// goes back there and is listed with the originals left; when it cannot go
// back, its folder is listed as held and the record stays. An item set aside
// for the Trash alone is recorded as a move onto itself and goes back the
// same way. A folder a run made at its name and was filling is completed,
// removed while it holds only copies of the original's files, or named as
// incomplete; so is a copy a run wrote at its place straight from the
// original, finished only once its record vouched for it. Records of a run
// that still holds its run lock (a transfer running right now, in this
// program or another) are never touched.
//
//   JournalStore store(transfer_recovery_folder(data_folder)); // a fresh session
//   RecoveryReport report = recover_interrupted_transfers(disk, store, AllowAllPaths{});
//   if (auto text = recovery_report_text(report, language)) show(*text);
//
// Safe to call while transfers of other stores run; call it with a store of
// its own (never the one a running transfer writes to), once per start.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/text/ui_language.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_record.h"

namespace vorna::core {

// Which paths the recovery may act on; a record naming any other path is left
// alone and counted as untrusted.
class PathPolicy {
public:
    virtual ~PathPolicy() = default;
    virtual bool allows(std::string_view path) const = 0;
};

class AllowAllPaths final : public PathPolicy {
public:
    bool allows(std::string_view) const override { return true; }
};

// What the recovery did; every list holds paths as text (invalid UTF-8
// replaced).
struct RecoveryReport {
    std::vector<std::string> finished;         // target paths now complete
    std::vector<std::string> originals_left;   // sources of moves whose original still exists
    std::vector<std::string> held;             // work folders kept because finishing was not safe
    // For each of them, the item's name as shown and the folder it was going to.
    std::vector<std::pair<std::string, std::string>> held_items;
    // Folders made at their names and filled in part, which could neither be
    // completed nor taken back (the rest stays in the work folder, held).
    std::vector<std::string> incomplete;
    // Copies written at their places that could neither be vouched for nor
    // taken back: each stays where it is, with its record (no work folder
    // holds any of it).
    std::vector<std::string> written_in_part;
    std::vector<std::string> move_unconfirmed; // targets of moves whose copy differs from the original
    std::vector<std::string> access_failed;    // targets whose access rules failed; their records stay
    std::vector<std::string> top_only;         // targets whose access rules reached the top item only
    std::size_t untrusted = 0;                 // invalid records and records with a path not allowed

    bool empty() const;
    // The transfers the recovery left for a later start: held, or written in part at their places.
    std::size_t held_count() const { return held.size() + written_in_part.size(); }
    bool operator==(const RecoveryReport&) const = default;
};

// Finishes, completes or holds every interrupted transfer of the journal (one
// whose folder is on a share that is not mounted now is left for a run once
// it is, unreported), then
// removes the temporary files of records that were never written whose
// writer has ended, run lock files of ended runs and object lists without a
// record. Never fails: every problem ends in the report.
RecoveryReport recover_interrupted_transfers(const LocalFileSystem& fs, const JournalStore& store,
                                             const PathPolicy& policy);

// The last steps of one transfer whose copy is in place at folder/target_name:
// access rules (unless already applied), then the record and the emptied work
// folder go. With check_move, a move whose original still exists is finished
// only when the copy still equals it.
void finish_recovered_record(const LocalFileSystem& fs, const JournalStore& store,
                             const transfer_recovery::Record& record, RecoveryReport& report, bool check_move);

// Whether the item at the source path is still the one the record captured;
// true for a record that captured nothing.
bool source_unchanged(const transfer_recovery::Record& record, const LocalFileSystem& fs, std::string_view source);

// The user's message for a report, lines joined by '\n'; none when the
// report is empty.
std::optional<std::string> recovery_report_text(const RecoveryReport& report, UiLanguage language);

} // namespace vorna::core
