// The journal record of one item being copied through a work folder in its
// destination, driven stage by stage by the transfer:
//
//   stage                                      call              record shows
//   record written, work folder made           begin             no payload, then the folder's identity
//   a step before publishing failed            abandon           abandoned
//   ... and the work folder could be removed   discard           (record removed)
//   staged copy complete and verified          record_payload    payload = fingerprint
//   staged copy renamed into its place         set_published     (unchanged)
//   ... or, where the destination refuses to   publish_by_entries  made_in_place = the folder made, then
//   rename a folder, made there and filled                         (unchanged) while it is filled
//   ... or, where the copy is written in its   copy_in_place     filled_in_place = the item made, before
//   place (a share's bridge), made and filled                      anything goes in; then payload vouches for
//   there straight from the original                               it, and discard removes it
//   destination access rules applied           mark_access       access
//   a move's original set aside beside itself  (the runner)      (unchanged)
//   guard dropped after set_published          (destructor)      emptied work folder, then record and object list removed
//
// Each record is on disk (file and folder synced) before the call returns, so
// the step that follows is covered by it; and what a record vouches for is
// synced before it: the staged tree before its payload, the destination
// folder (the publishing rename) before access. A guard dropped without
// set_published leaves the record and the work folder for the recovery at the
// next start. A moving transfer removes its original only after mark_access,
// by setting it aside in a folder named like the work folder (stage_name)
// inside the original's own folder and handing it to the Trash from there;
// the record stands until that is over, and the recovery puts an original it
// finds in that folder back in its place.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/fs/local_file_system.h"
#include "core/transfer/journal_store.h"

namespace vorna::core {

// Publishes the staged folder of `record` (in the work folder `work` of the
// destination `folder`) by making it at its name and filling it entry by
// entry (core/transfer/entry_publish.h), `write` storing the record first as
// about to make it, then with the identity of the folder made, before
// anything goes in. A fill that fails part-way removes the folder it made
// again while that holds only what it put there, and the record then no
// longer names one; a folder that cannot go stays named for the next start.
FsResult<void> fill_in_place(const CoreOs& os, int work, int folder, transfer_recovery::Record& record,
                             const std::function<FsResult<void>(const transfer_recovery::Record&)>& write);

// Whether the item at the name of a copy written at its place straight from
// the original (filled_in_place) is the one the run made: it has the
// identity recorded or, on a file system that numbers its items afresh when
// mounted again, holds only copies of the original's bytes; with `cut_short`
// the file the run was writing when it stopped may hold the first part of
// its original's.
bool written_by_the_run(const CoreOs& os, const transfer_recovery::Record& record, bool cut_short);

// Removes what such a copy wrote at its name, and only while that is all it
// holds: a folder while it holds nothing but copies of the original's files
// (the one being written when the copy stopped may hold their first part;
// remove_folder_made_in_place), so that a file a person put into it
// meanwhile keeps it there; a file while written_by_the_run says it is the
// copy's. True when nothing of the copy is left at the name.
bool remove_copy_written_in_place(const CoreOs& os, const transfer_recovery::Record& record);

class RecoveryGuard {
public:
    // Makes the work folder inside the destination. With a journal the record
    // naming it is written first, and again with the folder's identity once
    // it is made, so that no kill leaves a work folder without a record. A
    // record that would not be trusted when read back (a relative path, a
    // target name with a separator) is refused with "복구 기록을 만들 수 없는
    // 경로입니다." before anything is made; on any failure the work folder is
    // removed again and no record stays. A destination that refuses the work
    // folder (read-only, or no permission) fails with the catalog's
    // destination_folder_not_writable, the system's error inside it.
    static FsResult<RecoveryGuard> begin(const LocalFileSystem& fs, std::shared_ptr<const TransferJournal> journal,
                                         std::string_view source, std::string_view destination,
                                         std::string_view target_name, bool moving,
                                         std::optional<transfer_recovery::SourceItem> source_item);

    RecoveryGuard(RecoveryGuard&& other) noexcept;
    RecoveryGuard& operator=(RecoveryGuard&&) = delete;
    RecoveryGuard(const RecoveryGuard&) = delete;
    RecoveryGuard& operator=(const RecoveryGuard&) = delete;
    ~RecoveryGuard();

    // folder / stage_name / target_name: where the copy is built.
    std::string staged_path() const;
    // folder / stage_name.
    std::string work_folder_path() const;
    // folder / target_name: where the copy goes.
    std::string target_path() const;

    // Records the copy's fingerprint after syncing its tree (the staged one,
    // or the one filled in place); a sync or write error is returned.
    FsResult<void> record_payload();
    // Write errors of these two are ignored: the record already covers the
    // state, and the transfer must not fail for the journal alone.
    void mark_access();
    void abandon();
    // A transfer that failed or was stopped before publishing: abandoned,
    // then what it wrote in place (remove_copy_written_in_place) and its work
    // folder with whatever it holds go, and with them the record. An item
    // that cannot be removed (a volume gone away, or a file a person put
    // into the folder meanwhile) keeps the abandoned record for the recovery.
    void discard();

    // Flushed by record_payload where a journal keeps the record, so its
    // write-back may start while it is copied; else left to the kernel.
    CopyFlush copy_flush() const { return journal_ ? CopyFlush::by_caller : CopyFlush::later_by_kernel; }

    // Publishes the staged folder by fill_in_place. After a failure the
    // record names the folder made (record().made_in_place) only when it
    // could not be taken back: the next start completes or removes it.
    FsResult<void> publish_by_entries();

    // Copies the source straight to its place (core/fs/copy_tree.h), for a
    // destination whose every rename costs what it cannot spare (the
    // desktop's bridge of shares): the item made at the target name is
    // recorded (filled_in_place) before anything is written into it, so
    // that a run killed while it fills is undone by the next start. It is
    // the copy once record_payload has vouched for it; discard removes it.
    // A name taken before anything was made there fails with kind
    // AlreadyExists, and the record then names no item (filled_in_place none).
    FsResult<void> copy_in_place(std::string_view source, const CopySteer* steer);

    void set_published() { published_ = true; }
    bool published() const { return published_; }
    const transfer_recovery::Record& record() const { return record_; }

private:
    RecoveryGuard(const LocalFileSystem& fs, std::shared_ptr<const TransferJournal> journal,
                  transfer_recovery::Record record)
        : fs_(&fs), journal_(std::move(journal)), record_(std::move(record)) {}

    FsResult<void> store() const;

    const LocalFileSystem* fs_;
    std::shared_ptr<const TransferJournal> journal_;
    transfer_recovery::Record record_;
    bool published_ = false;
    bool active_ = true; // false once moved from
};

} // namespace vorna::core
