#include "core/transfer/recovery_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "base/utf8.h"
#include "core/fs/bounded_read.h"
#include "core/fs/c_path.h"
#include "core/fs/dir_handle.h"
#include "core/fs/file_compare.h"
#include "core/fs/kept_attributes.h"
#include "core/fs/rename.h"
#include "core/fs/work_folder.h"
#include "core/json/json_reader.h"
#include "core/path/path.h"
#include "core/text/bridge_share.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/transfer/durable_write.h"
#include "core/transfer/entry_publish.h"
#include "core/transfer/recovery_guard.h"
#include "core/transfer/source_item.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

using transfer_recovery::Record;

namespace {

std::string work_path(const Record& record) { return join_child(record.folder, record.stage_name); }
std::string target_path(const Record& record) { return join_child(record.folder, record.target_name); }

// Whether each run still holds its lock, probed once per run; the descriptors
// of ended runs stay open (and locked) until the recovery ends, so that no
// run can be taken for ended and then come back.
class LivenessCache {
public:
    explicit LivenessCache(std::string root) : root_(std::move(root)) {}

    bool ended(const std::string& run) {
        auto found = probes_.find(run);
        if (found == probes_.end()) found = probes_.emplace(run, probe_run_lock(root_, run)).first;
        return found->second.free;
    }
    const RunLockProbe* cached(const std::string& run) const {
        auto found = probes_.find(run);
        return found == probes_.end() ? nullptr : &found->second;
    }

private:
    std::string root_;
    std::map<std::string, RunLockProbe> probes_;
};

// Whether the work folder may be trusted as one this user's transfer made:
// owned by us and private, unless its file system keeps no Unix owners.
bool private_to_us(const CoreOs& os, int fd, const struct stat& st) {
    if (st.st_uid == os.effective_uid() && (st.st_mode & 0077) == 0) return true;
    return os.fs_type(fd);
}

// The record's work folder, opened relative to its destination folder
// without following a link, when it is private to us and, where the record
// holds one, has the recorded identity; none otherwise.
std::optional<OpenedWorkDir> open_recorded_work_folder(const CoreOs& os, const Record& record) {
    OpenedWorkDir work;
    work.os = &os;
    auto parent = os.open_path_checked(record.folder);
    if (!parent) return std::nullopt;
    work.parent = std::move(*parent);
    auto name = c_path(record.stage_name);
    if (!name) return std::nullopt;
    work.name = std::move(*name);
    auto opened = os.open_at(work.parent.get(), work.name.c_str(), OpenKind::Folder);
    if (!opened) return std::nullopt;
    work.work = std::move(*opened);
    struct stat st{};
    if (::fstat(work.work.get(), &st) != 0) return std::nullopt;
    work.identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};

    if (!private_to_us(os, work.work.get(), st)) return std::nullopt;
    // A file system that keeps no Unix owners (the desktop's bridge to a
    // share, a FAT drive) numbers its items afresh when it is mounted again:
    // there the folder's unguessable name stands for it.
    if (record.stage_id && *record.stage_id != identity_text(work.identity) && !os.fs_type(work.work.get()))
        return std::nullopt;
    return work;
}

// A run killed after it made a work folder and before its copy put anything
// there leaves the folder empty; an abandoned one (never to be published) may
// also hold only an empty staged folder, as an extraction leaves it once its
// one item is out. Such a folder is its own and holds nothing of the user's,
// whatever became of the source: it goes while its name still leads to the
// folder examined (the kernel refuses a folder that is no longer empty), and
// the caller drops the record. A staged copy that may still be published is
// left to the roll forward.
bool remove_unstarted_work_folder(const CoreOs& os, const Record& record) {
    if (record.payload && !record.abandoned) return false;
    const auto work = open_recorded_work_folder(os, record);
    if (!work) return false;
    auto entries = os.list_fd(work->work.get());
    if (!entries) return false;
    if (record.abandoned && entries->size() == 1 && entries->front() == record.target_name) {
        auto staged = c_path(record.target_name);
        if (!staged) return false;
        const auto kind = os.kind_at(work->work.get(), staged->c_str());
        if (!kind || kind->first != FsItemKind::Folder) return false;
        if (!os.unlink_at(work->work.get(), staged->c_str(), true)) return false;
    } else if (!entries->empty()) {
        return false;
    }
    const auto named = os.kind_at(work->parent.get(), work->name.c_str());
    if (!named || named->first != FsItemKind::Folder || named->second != work->identity) return false;
    if (!os.unlink_at(work->parent.get(), work->name.c_str(), true)) return false;
    // The record goes next: the folder's removal must be durable first.
    sync_dir(record.folder);
    return true;
}

// The roll forward: publishes the staged copy of a record when it is provably
// complete, equal to the unchanged original, and its place is free. Returns
// the record as rewritten before publishing, or none when it must be held.
std::optional<Record> publish_staged_copy(const LocalFileSystem& fs, const JournalStore& store, const Record& record) {
    const CoreOs& os = fs.core_os();
    const std::string source = record.source;
    const std::string staged = join_child(work_path(record), record.target_name);

    const auto opened = open_recorded_work_folder(os, record);
    if (!opened) return std::nullopt;
    const OpenedWorkDir& work = *opened;
    const auto before = staged_entry_identity(work, record.target_name);
    if (!before || record.abandoned) return std::nullopt;

    if (!fs.item_kind(staged)) return std::nullopt;
    if (!source_unchanged(record, fs, source)) return std::nullopt;
    auto same = staged_tree_matches_source(work, source, record.target_name);
    if (!same || !*same) return std::nullopt;
    if (!source_unchanged(record, fs, source)) return std::nullopt;

    // Never over an item that took the name meanwhile.
    if (!is_not_found_error(fs.item_kind(target_path(record)))) return std::nullopt;
    auto payload = fs.fingerprint(staged);
    if (!payload) return std::nullopt;
    const auto after = staged_entry_identity(work, record.target_name);
    if (!after || *after != *before) return std::nullopt;

    Record forward = record;
    forward.payload = std::move(*payload);
    forward.objects = false;
    if (!store.write(forward)) return std::nullopt;
    if (auto published =
            publish_from_work_dir(os, work.parent.get(), work.work.get(), record.target_name, record.target_name);
        !published) {
        // A destination that cannot rename a folder into place gets it made
        // there and filled, as the run itself would have; one stopped half-way
        // is held, its record naming the folder made for the next start.
        const bool by_entries = folder_rename_refused(published.error()) &&
                                fs.item_kind(staged).value_or(FsItemKind::Other) == FsItemKind::Folder;
        if (!by_entries) return std::nullopt;
        auto filled = fill_in_place(os, work.work.get(), work.parent.get(), forward,
                                    [&](const Record& step) { return store.write(step); });
        if (!filled) return std::nullopt;
        (void)sync_tree(target_path(record));
    }
    // The finish below removes the record: the rename must be durable first.
    sync_dir(record.folder);
    return forward;
}

// Whether the folder open at `target` is the one the record's fill made: the
// identity recorded, or, on a file system that numbers its items afresh
// when mounted again, a folder holding only copies of the original's files.
bool made_by_the_fill(const CoreOs& os, int target, const Record& record) {
    auto identity = os.identity_of_fd(target);
    if (!identity) return false;
    if (identity_text(*identity) == *record.made_in_place) return true;
    if (!os.fs_type(target)) return false;
    auto original = open_at_raw(AT_FDCWD, record.source, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!original) return false;
    auto only = holds_only_copies_of(os, target, original->get());
    return only && *only;
}

// A folder the run made at its target name and was filling entry by entry
// from its staged copy (the destination could not rename a folder into
// place): the staged copy was complete and verified before the folder was
// made, so the rest of it moves in. Only while the folder at the name is the
// one the record names and the work folder is still our own private one.
bool complete_folder_made_in_place(const LocalFileSystem& fs, const Record& record) {
    if (record.abandoned || !record.made_in_place) return false;
    const CoreOs& os = fs.core_os();
    auto parent = os.open_path_checked(record.folder);
    if (!parent) return false;
    auto name = c_path(record.target_name);
    if (!name) return false;
    auto target = os.open_at(parent->get(), name->c_str(), OpenKind::Folder);
    if (!target) return false;
    if (!made_by_the_fill(os, target->get(), record)) return false;
    if (is_not_found_error(fs.item_kind(work_path(record)))) return true; // all of it was in
    const auto work = open_recorded_work_folder(os, record);
    if (!work) return false;
    if (!complete_by_entries(os, work->work.get(), *name, target->get())) return false;
    // The killed run opened the staged folders it had begun for writing, so
    // their modes and times are no longer the original's: the original's own
    // stand for them where it still has those folders.
    if (auto original = open_at_raw(AT_FDCWD, record.source, O_RDONLY | O_DIRECTORY | O_NOFOLLOW)) {
        if (!keep_source_folder_attributes(os, original->get(), target->get())) return false;
    }
    // The finish below removes the record: the folder's contents must be durable first.
    (void)sync_tree(target_path(record));
    return true;
}

// A record that says a folder was about to be made at its name, with no
// identity of it yet: a run killed right after making it left it there,
// empty. An empty folder at the name, private to us as it was made, is that
// one (and holds nothing to lose): it goes, and the record is taken as a
// staged copy whose fill never began.
void remove_unrecorded_folder_made_in_place(const CoreOs& os, const Record& record) {
    auto parent = os.open_path_checked(record.folder);
    if (!parent) return;
    auto name = c_path(record.target_name);
    if (!name) return;
    auto target = os.open_at(parent->get(), name->c_str(), OpenKind::Folder);
    if (!target) return;
    struct stat st{};
    if (::fstat(target->get(), &st) != 0) return;
    const bool as_made = st.st_uid == os.effective_uid() && (st.st_mode & 07777) == 0700;
    if (!as_made && !os.fs_type(target->get())) return;
    auto entries = os.list_fd(target->get());
    if (!entries || !entries->empty()) return;
    const FileIdentity made{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    const auto named = os.kind_at(parent->get(), name->c_str());
    if (!named || named->first != FsItemKind::Folder || named->second != made) return;
    if (os.unlink_at(parent->get(), name->c_str(), true)) sync_dir(record.folder);
}

// A fill opens its staged folder for writing before it makes the folder at
// its name, so that its entries can leave it: that staged folder, still
// whole, gets its original's mode back, and is again the copy verified.
void give_staged_folder_its_mode_back(const CoreOs& os, const Record& record) {
    const auto work = open_recorded_work_folder(os, record);
    if (!work) return;
    auto staged = open_at_raw(work->work.get(), record.target_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    auto original = open_at_raw(AT_FDCWD, record.source, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!staged || !original) return;
    struct stat st{};
    if (::fstat(original->get(), &st) != 0 || reports_no_mode(original->get(), st)) return;
    (void)::fchmod(staged->get(), st.st_mode & 07777);
}

// What a fill the record names (by the folder's identity) comes to: the
// folder completed; nothing of it left at the name (taken back while it held
// only what the fill put there, or the name holds another item or none), so
// that the record goes on as a staged copy; the folder still ours but neither
// to complete nor to take back; or its place out of reach.
enum class InPlace { Completed, Gone, Incomplete, OutOfReach };

InPlace settle_folder_made_in_place(const LocalFileSystem& fs, const Record& record) {
    if (complete_folder_made_in_place(fs, record)) return InPlace::Completed;
    const CoreOs& os = fs.core_os();
    auto gone = remove_folder_made_in_place(os, record.folder, record.target_name, *record.made_in_place,
                                            record.source);
    if (gone && *gone) return InPlace::Gone;
    auto parent = os.open_path_checked(record.folder);
    if (!parent) return InPlace::OutOfReach;
    auto name = c_path(record.target_name);
    if (!name) return InPlace::OutOfReach;
    auto there = os.kind_at(parent->get(), name->c_str());
    if (!there) return is_not_found_error(there.error()) ? InPlace::Gone : InPlace::OutOfReach;
    if (there->first != FsItemKind::Folder) return InPlace::Gone;
    auto target = os.open_at(parent->get(), name->c_str(), OpenKind::Folder);
    if (!target) return InPlace::OutOfReach;
    const auto identity = os.identity_of_fd(target->get());
    if (!identity) return InPlace::OutOfReach;
    // Not the one made, unless its numbers are not kept across mounts:
    // then it may be, and it is named rather than left unsaid.
    if (identity_text(*identity) != *record.made_in_place && !os.fs_type(target->get())) return InPlace::Gone;
    return InPlace::Incomplete;
}

// The work folder of a transfer now in place: empty, but for the empty
// staging folders of a copy killed before it removed them (the kernel keeps
// any that still hold something, and the work folder with them).
void remove_emptied_work_folder(const LocalFileSystem& fs, const Record& record) {
    if (const auto work = open_recorded_work_folder(fs.core_os(), record)) {
        if (auto entries = fs.core_os().list_fd(work->work.get())) {
            for (const std::string& entry : *entries)
                if (is_work_folder_name(entry)) (void)fs.core_os().unlink_at(work->work.get(), entry.c_str(), true);
        }
    }
    (void)fs.remove_dir(work_path(record));
}

// Such a copy is complete once its payload vouched for it.
bool filled_in_place_complete(const LocalFileSystem& fs, const Record& record) {
    return record.payload && !record.abandoned && written_by_the_run(fs.core_os(), record, false);
}

// The item `name` of `folder` while it is an empty folder or an empty file.
bool remove_empty_item(const CoreOs& os, const std::string& folder, const std::string& name) {
    auto parent = os.open_path_checked(folder);
    auto leaf = c_path(name);
    if (!parent || !leaf) return false;
    auto kind = os.kind_at(parent->get(), leaf->c_str());
    if (!kind) return is_not_found_error(kind.error());
    if (kind->first == FsItemKind::Folder) return static_cast<bool>(os.unlink_at(parent->get(), leaf->c_str(), true));
    auto status = os.stat_at(parent->get(), *leaf);
    if (kind->first != FsItemKind::File || !status || status->size != 0) return false;
    return static_cast<bool>(os.unlink_at(parent->get(), leaf->c_str(), false));
}

// A copy written at its place that a run left before its payload holds what
// came of the original so far and nothing that was vouched for: it goes (the
// original was never touched), with its work folder, while it is the item
// the run made and holds nothing but what it wrote (a folder is seen filling,
// and a person may have put something in it); an empty item made before its
// identity was recorded goes too.
bool remove_partly_filled_copy(const LocalFileSystem& fs, const Record& record) {
    if (!record.filled_in_place || filled_in_place_complete(fs, record)) return false;
    const CoreOs& os = fs.core_os();
    auto kind = fs.item_kind(target_path(record));
    if (record.filled_in_place->empty()) {
        if (!remove_empty_item(os, record.folder, record.target_name)) return false;
    } else if (kind) {
        if (!remove_copy_written_in_place(os, record)) return false;
    } else if (const auto root = bridge_share_root(record.folder);
               !is_not_found_error(kind.error()) || !fs.item_kind(root ? std::string(*root) : record.folder)) {
        // Nothing at the name says nothing while the place it would stand in
        // is not there (a share not mounted now, a folder moved away): the
        // copy may stand in it still. On a mounted share it is gone.
        return false;
    }
    // Its work folder by the identity it shows now: a share's bridge numbers
    // its items afresh when it is mounted again.
    if (const auto work = open_recorded_work_folder(os, record)) {
        if (!remove_work_folder_tree(os, record.folder, record.stage_name, identity_text(work->identity)))
            return false;
    } else if (fs.exists(work_path(record))) {
        return false;
    }
    // The record goes next: the removals must be durable first.
    sync_dir(record.folder);
    return true;
}

// A move sets its original aside, on its way to the Trash, in a folder named
// like its work folder inside the original's own folder; the record stands
// until the Trash has taken it. The folder, when it is there and private, is
// ours: its original goes back to its place (never over anything) and the
// emptied folder is removed. A move onto itself (destination the original's
// folder, same name) is the record of an item set aside for the Trash alone:
// its work folder is that set-aside folder. An original the user agreed to
// delete for good goes by the folder's own name inside it while it is
// deleted: a run killed then leaves what is left of it to be deleted.
enum class SetAside { None, PutBack, Held, BeingDeleted };

std::optional<std::string> set_aside_folder(const Record& record) {
    if (!record.moving) return std::nullopt;
    const auto parent = path_parent(record.source);
    if (!parent || parent->empty()) return std::nullopt;
    if (*parent == record.folder && record.target_name != path_file_name(record.source)) return std::nullopt;
    return join_child(*parent, record.stage_name);
}

SetAside put_back_set_aside_original(const LocalFileSystem& fs, const Record& record) {
    const auto aside = set_aside_folder(record);
    if (!aside) return SetAside::None;
    const CoreOs& os = fs.core_os();
    auto parent = os.open_path_checked(std::string(*path_parent(record.source)));
    if (!parent) return SetAside::None;
    auto stage = c_path(record.stage_name);
    if (!stage) return SetAside::None;
    auto opened = os.open_at(parent->get(), stage->c_str(), OpenKind::Folder);
    if (!opened) return is_not_found_error(opened.error()) ? SetAside::None : SetAside::Held;
    struct stat st{};
    if (::fstat(opened->get(), &st) != 0 || !private_to_us(os, opened->get(), st)) return SetAside::Held;

    const std::string name(path_file_name(record.source));
    auto held = os.stat_at(opened->get(), name);
    if (!held && !is_not_found_error(held.error())) return SetAside::Held;
    if (!held && name != record.stage_name) {
        auto doomed = os.stat_at(opened->get(), record.stage_name);
        if (doomed) return SetAside::BeingDeleted;
        if (!is_not_found_error(doomed.error())) return SetAside::Held;
    }
    if (held) {
        if (!renameat_no_replace(os, opened->get(), name, parent->get(), name)) return SetAside::Held;
        // The record goes once this start is done with it: the original's
        // return must be durable first.
        sync_dir(std::string(*path_parent(record.source)));
    }
    (void)os.unlink_at(parent->get(), stage->c_str(), true);
    return held ? SetAside::PutBack : SetAside::None;
}

// Whether the staged item of the work folder holds nothing but copies of
// the original's files, each at its place (modes and dates aside).
bool staged_part_of_original(const CoreOs& os, const OpenedWorkDir& work, const Record& record) {
    auto staged = open_at_raw(work.work.get(), record.target_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    auto original = open_at_raw(AT_FDCWD, record.source, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!staged || !original) return false;
    struct stat a{}, b{};
    if (::fstat(staged->get(), &a) != 0 || ::fstat(original->get(), &b) != 0) return false;
    if (S_ISDIR(a.st_mode) && S_ISDIR(b.st_mode)) {
        auto only = holds_only_copies_of(os, staged->get(), original->get());
        return only && *only;
    }
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
    auto same = fds_same_content(staged->get(), original->get());
    return same && *same;
}

// A copy that cannot be finished and was never published (its run stopped
// or failed it, or died half-way, or its verified copy cannot be published
// now: its name taken, its work folder no longer the one checked) holds only
// what that copy wrote, while the original is still in its place: the work
// folder goes with its content, as the run itself would have removed it. It is never taken while the original
// cannot be found or has changed, and only while it is still our own private
// folder holding nothing but the copy.
bool remove_unfinished_copy(const LocalFileSystem& fs, const Record& record) {
    if (set_aside_folder(record) && fs.exists(*set_aside_folder(record))) return false;
    // The original as it was when the copy began: the staged part holds
    // nothing it does not. One changed since, or a record that cannot tell,
    // keeps the older copy held.
    if (!record.source_item || !fs.exists(record.source) || !source_unchanged(record, fs, record.source)) return false;
    const auto work = open_recorded_work_folder(fs.core_os(), record);
    if (!work) return false;
    // Only the staged item and the copy's own staging folders: anything else
    // put there is not ours to remove.
    auto entries = fs.core_os().list_fd(work->work.get());
    if (!entries) return false;
    for (const std::string& entry : *entries) {
        if (entry != record.target_name && !is_work_folder_name(entry)) return false;
    }
    // A verified copy that has left its work folder may stand at its name,
    // which this does not look at. One still staged, or what a fill left of
    // it, is only a copy of the original while each of its files still
    // equals the original's (the original's own dates do not show an edit
    // inside it), whatever kept it from being published.
    if (record.payload && !record.abandoned) {
        if (std::ranges::find(*entries, record.target_name) == entries->end()) return false;
        if (!staged_part_of_original(fs.core_os(), *work, record)) return false;
    }
    if (!remove_work_folder_tree(fs.core_os(), record.folder, record.stage_name, identity_text(work->identity)))
        return false;
    // The record goes next: the folder's removal must be durable first.
    sync_dir(record.folder);
    return true;
}

// Whether the path lies in a share the desktop's bridge shows (in a folder
// named for the share's address, inside the bridge's "gvfs" or ".gvfs"
// folder): out of reach while the share is not mounted, back once it is.
bool in_bridge_share(std::string_view path) { return bridge_share_root(path).has_value(); }

// A transfer left for the user: its folder's path for the count, and the
// names a person reads.
void hold(RecoveryReport& report, std::string_view folder, const Record& record) {
    report.held.push_back(base::utf8_lossy(folder));
    const std::string item = record.target_name.empty() ? std::string(path_file_name(record.source)) : record.target_name;
    // Where the held folder is: the destination, or, for an original set
    // aside on its way to the Trash, the original's own folder.
    const std::string place(path_parent(folder).value_or(record.folder));
    report.held_items.emplace_back(name_display_form(item), base::utf8_lossy(place));
}

void recover_record_steps(const LocalFileSystem& fs, const JournalStore& store, const Record& record,
                          RecoveryReport& report);

void recover_record(const LocalFileSystem& fs, const JournalStore& store, const Record& record,
                    RecoveryReport& report) {
    SetAside aside = put_back_set_aside_original(fs, record);
    if (aside == SetAside::BeingDeleted) {
        // The delete goes on only while the copy it was agreed for stands
        // at its place as it was recorded.
        auto now = fs.fingerprint(target_path(record));
        const bool copy_in_place = record.payload && !record.made_in_place && now && *now == *record.payload;
        const bool copy_made_in_place = (record.made_in_place && complete_folder_made_in_place(fs, record)) ||
                                        filled_in_place_complete(fs, record);
        if ((copy_in_place || copy_made_in_place) &&
            remove_work_folder_tree(fs.core_os(), *path_parent(record.source), record.stage_name, std::nullopt)) {
            aside = SetAside::None;
        } else {
            aside = SetAside::Held;
        }
    }
    if (aside == SetAside::Held) {
        // The record stays, so that every start shows where the original is.
        hold(report, *set_aside_folder(record), record);
        return;
    }
    const std::size_t left = report.originals_left.size();
    const std::size_t unconfirmed = report.move_unconfirmed.size();
    recover_record_steps(fs, store, record, report);
    if (aside == SetAside::PutBack && report.originals_left.size() == left &&
        report.move_unconfirmed.size() == unconfirmed) {
        report.originals_left.push_back(base::utf8_lossy(record.source));
    }
}

void recover_record_steps(const LocalFileSystem& fs, const JournalStore& store, const Record& given,
                          RecoveryReport& report) {
    const std::string target = target_path(given);
    if (given.filled_in_place) {
        if (filled_in_place_complete(fs, given)) finish_recovered_record(fs, store, given, report, true);
        else if (remove_partly_filled_copy(fs, given)) (void)store.remove(given.id);
        // A share not mounted now is waited for, without a word; else the
        // part written stays at its place, named as incomplete there.
        else if (!in_bridge_share(given.folder) || fs.exists(given.folder))
            report.written_in_part.push_back(base::utf8_lossy(target));
        return;
    }
    // A fill in place is settled first; what is left of it is a staged copy.
    Record record = given;
    if (given.made_in_place) {
        if (given.made_in_place->empty()) {
            remove_unrecorded_folder_made_in_place(fs.core_os(), given);
            give_staged_folder_its_mode_back(fs.core_os(), given);
        } else {
            switch (settle_folder_made_in_place(fs, given)) {
            case InPlace::Completed: finish_recovered_record(fs, store, given, report, true); return;
            case InPlace::Incomplete:
                report.incomplete.push_back(base::utf8_lossy(target));
                hold(report, work_path(given), given);
                return;
            case InPlace::OutOfReach:
                // A share not mounted now is waited for, without a word: the
                // recovery runs again once a share is mounted.
                if (!in_bridge_share(given.folder)) hold(report, work_path(given), given);
                return;
            case InPlace::Gone: break;
            }
        }
        record.made_in_place.reset();
    }
    if (record.payload) {
        auto now = fs.fingerprint(target);
        if (now && *now == *record.payload) {
            finish_recovered_record(fs, store, record, report, true);
            return;
        }
    }
    const std::string work = work_path(record);
    auto kind = fs.item_kind(work);
    if (is_not_found_error(kind)) {
        // Nothing left to finish, as long as the folder itself is still there
        // to prove that the work folder is really gone.
        if (fs.item_kind(record.folder)) (void)store.remove(record.id);
        else if (!in_bridge_share(record.folder)) hold(report, work, record);
        return;
    }
    if (kind && *kind == FsItemKind::Folder) {
        if (remove_unstarted_work_folder(fs.core_os(), record)) {
            (void)store.remove(record.id);
            return;
        }
        if (auto forward = publish_staged_copy(fs, store, record)) {
            finish_recovered_record(fs, store, *forward, report, false);
            return;
        }
        if (remove_unfinished_copy(fs, record)) {
            (void)store.remove(record.id);
            return;
        }
    }
    hold(report, work, record);
}

bool is_hex_stem(std::string_view stem) { return !stem.empty() && !transfer_recovery::has_non_hex_digit(stem); }

// The stem of "{stem}.{extension}" with exactly that extension and a stem
// that is not empty.
std::optional<std::string_view> stem_of(std::string_view name, std::string_view extension) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != extension) return std::nullopt;
    return name.substr(0, dot);
}

void unlink_quietly(const std::string& path) {
    if (auto c = c_path(path)) (void)::unlink(c->c_str());
}

void remove_ended_run_locks(const LocalFileSystem& fs, const JournalStore& store, LivenessCache& cache) {
    std::set<std::string> runs;
    for (Record& record : store.load_records().records) runs.insert(std::move(record.run));
    for (const std::string& name : fs.read_dir_names(store.root())) {
        const auto stem = stem_of(name, "lock");
        if (!stem || *stem == store.session() || !is_hex_stem(*stem) || runs.contains(std::string(*stem))) continue;
        const std::string path = join_child(store.root(), name);
        if (const RunLockProbe* probe = cache.cached(std::string(*stem))) {
            if (probe->free && probe->lock.valid()) unlink_quietly(path);
            continue;
        }
        // Unlinked while the lock is ours, so no one can take it in between.
        RunLockProbe probe = probe_run_lock(store.root(), *stem);
        if (probe.free && probe.lock.valid()) unlink_quietly(path);
    }
}

void remove_orphan_object_lists(const LocalFileSystem& fs, const JournalStore& store) {
    for (const std::string& name : fs.read_dir_names(store.root())) {
        const auto stem = stem_of(name, "objects");
        if (!stem || !is_hex_stem(*stem)) continue;
        if (!is_not_found_error(fs.item_kind(join_child(store.root(), std::string(*stem) + ".json")))) continue;
        unlink_quietly(join_child(store.root(), name));
    }
}

// The run named in a record's temporary file; none when it holds no whole
// record (its write was killed before it was filled).
std::optional<std::string> run_of_temporary(const std::string& path) {
    auto text = read_regular_file(path, max_record_file_size - 1, FinalLink::refuse);
    if (!text) return std::nullopt;
    auto record = transfer_recovery::parse_record(*text);
    if (!record) return std::nullopt;
    return std::move(record->run);
}

// A record's temporary file without its record is what a run killed inside
// the record's first write leaves, and no later write of that id will ever
// replace it. It goes once its writer has provably ended: the run it names
// has ended (or is this recovery's own), or, when it names none, no run but
// this recovery's holds a lock here. Every writer takes its run's lock before
// it makes a temporary file, so a writer still alive shows in its lock.
void remove_orphan_record_temporaries(const LocalFileSystem& fs, const JournalStore& store, LivenessCache& cache) {
    const std::set<std::string> names = fs.read_dir_names(store.root());
    std::optional<bool> every_run_ended;
    const auto no_run_alive = [&] {
        if (!every_run_ended) {
            every_run_ended = std::ranges::all_of(names, [&](const std::string& name) {
                const auto stem = stem_of(name, "lock");
                return !stem || !is_hex_stem(*stem) || *stem == store.session() || cache.ended(std::string(*stem));
            });
        }
        return *every_run_ended;
    };
    for (const std::string& name : names) {
        const auto stem = stem_of(name, "tmp");
        if (!stem || !is_hex_stem(*stem)) continue;
        if (!is_not_found_error(fs.item_kind(join_child(store.root(), std::string(*stem) + ".json")))) continue;
        const std::string path = join_child(store.root(), name);
        const std::optional<std::string> run = run_of_temporary(path);
        const bool ended = run ? *run == store.session() || cache.ended(*run) : no_run_alive();
        if (ended) unlink_quietly(path);
    }
}

// The object list of a record: none when there is none or it cannot be
// trusted; an error only when it exists but cannot be read.
FsResult<std::optional<std::string>> read_object_list(const JournalStore& store, std::string_view id) {
    auto path = c_path(join_child(store.root(), std::string(id) + ".objects"));
    if (!path) return std::unexpected(path.error());
    base::UniqueFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) return last_os_fail();
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > max_record_file_size) return std::optional<std::string>();
    }
    auto parsed = json::parse_json_value(text);
    if (!parsed || !parsed->is_array()) return std::optional<std::string>();
    for (const json::JsonValue& element : parsed->as_array())
        if (!element.is_string()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(text));
}

void append_line(std::string& text, UiLanguage language, TextId id, std::size_t count, std::string_view names) {
    const std::string n = std::to_string(count);
    text += '\n';
    text += fill_text(language, id, {{"n", n}, {"names", names}});
}

std::string joined_names(const std::vector<std::string>& paths, std::size_t limit, bool whole_paths);

// The first three held transfers as "report.pdf (Documents)": the item and
// the folder it was going to, a share's own folder by the share's place name
// ("share on 127.0.0.1"); a report put together without names shows the
// work folders' names.
std::string held_item_names(const RecoveryReport& report, UiLanguage language) {
    if (report.held_items.size() != report.held.size()) return joined_names(report.held, 3, false);
    std::string names;
    for (std::size_t i = 0; i < report.held_items.size() && i < 3; ++i) {
        if (i > 0) names += ", ";
        const std::string& folder = report.held_items[i].second;
        names += report.held_items[i].first + " (" +
                 bridge_place_name(language, folder).value_or(name_display_form(path_file_name(folder))) + ")";
    }
    return names;
}

// The first three items as "Photos (dav on 127.0.0.1)": each item's name
// and the folder it is in, by its place name where it is a share's.
std::string placed_names(const std::vector<std::string>& paths, UiLanguage language) {
    std::string names;
    for (std::size_t i = 0; i < paths.size() && i < 3; ++i) {
        if (i > 0) names += ", ";
        const std::string folder(path_parent(paths[i]).value_or(""));
        names += name_display_form(path_file_name(paths[i])) + " (" +
                 bridge_place_name(language, folder).value_or(name_display_form(path_file_name(folder))) + ")";
    }
    return names;
}

std::string joined_names(const std::vector<std::string>& paths, std::size_t limit, bool whole_paths) {
    std::string names;
    for (std::size_t i = 0; i < paths.size() && i < limit; ++i) {
        if (i > 0) names += ", ";
        names += whole_paths ? std::string_view(paths[i]) : path_file_name(paths[i]);
    }
    return names;
}

} // namespace

bool RecoveryReport::empty() const {
    return finished.empty() && originals_left.empty() && held.empty() && incomplete.empty() && written_in_part.empty() &&
           move_unconfirmed.empty() &&
           access_failed.empty() && top_only.empty() && untrusted == 0;
}

bool source_unchanged(const Record& record, const LocalFileSystem& fs, std::string_view source) {
    if (!record.source_item) return true;
    auto now = read_source_item(fs, source);
    return now && transfer_recovery::SourceItem::same_item(*record.source_item, *now);
}

void finish_recovered_record(const LocalFileSystem& fs, const JournalStore& store, const Record& record,
                             RecoveryReport& report, bool check_move) {
    const std::string work = work_path(record);
    const std::string target = target_path(record);
    const std::string target_text = base::utf8_lossy(target);
    const bool source_present = fs.exists(record.source);

    if (check_move && record.moving && source_present) {
        auto same = fs.same_tree(record.source, target);
        if (!same || !*same) {
            remove_emptied_work_folder(fs, record);
            (void)store.remove(record.id);
            report.move_unconfirmed.push_back(target_text);
            return;
        }
    }
    bool top_only = false;
    if (!record.access) {
        std::optional<std::string> objects;
        if (record.objects) {
            auto read = read_object_list(store, record.id);
            if (!read && !is_not_found_error(read.error())) {
                report.access_failed.push_back(target_text);
                return;
            }
            if (read) objects = std::move(*read);
        }
        // The object list travels as its JSON text; empty when there is none.
        auto applied = fs.apply_access_within(target, objects.value_or(std::string()));
        if (!applied) {
            report.access_failed.push_back(target_text);
            return;
        }
        Record done = record;
        done.access = true;
        (void)store.write(done);
        top_only = !*applied;
    }
    remove_emptied_work_folder(fs, record);
    (void)store.remove(record.id);
    if (top_only) report.top_only.push_back(target_text);
    report.finished.push_back(target_text);
    if (source_present && record.moving) report.originals_left.push_back(base::utf8_lossy(record.source));
}

RecoveryReport recover_interrupted_transfers(const LocalFileSystem& fs, const JournalStore& store,
                                             const PathPolicy& policy) {
    LoadedRecords loaded = store.load_records();
    RecoveryReport report;
    report.untrusted = loaded.invalid;
    LivenessCache cache(store.root());

    for (const Record& record : loaded.records) {
        const std::string work = work_path(record);
        const std::string paths[] = {record.source, record.folder, work, join_child(work, record.target_name),
                                     target_path(record)};
        bool allowed = true;
        if (const auto aside = set_aside_folder(record)) {
            allowed = policy.allows(*aside) && policy.allows(join_child(*aside, path_file_name(record.source)));
        }
        for (const std::string& path : paths) {
            if (!policy.allows(path)) {
                allowed = false;
                break;
            }
        }
        if (!allowed) {
            ++report.untrusted;
            continue;
        }
        if (record.run == store.session()) continue;
        if (!record.run.empty() && !cache.ended(record.run)) continue;
        recover_record(fs, store, record, report);
    }

    remove_orphan_record_temporaries(fs, store, cache);
    remove_ended_run_locks(fs, store, cache);
    remove_orphan_object_lists(fs, store);
    return report;
}

std::optional<std::string> recovery_report_text(const RecoveryReport& report, UiLanguage language) {
    if (report.empty()) return std::nullopt;
    std::string text(ui_text(language, text::recovery_found));
    const std::pair<TextId, const std::vector<std::string>*> lists[] = {
        {text::recovery_finished, &report.finished},
        {text::recovery_originals_left, &report.originals_left},
        {text::recovery_held, &report.held},
        {text::recovery_written_in_part, &report.written_in_part},
        {text::recovery_move_unconfirmed, &report.move_unconfirmed},
        {text::recovery_access_failed, &report.access_failed},
        {text::recovery_top_only, &report.top_only},
    };
    for (const auto& [id, list] : lists) {
        if (list->empty()) continue;
        if (id == text::recovery_held) {
            append_line(text, language, id, list->size(), held_item_names(report, language));
            if (!report.incomplete.empty())
                append_line(text, language, text::recovery_incomplete_in_place, report.incomplete.size(),
                            placed_names(report.incomplete, language));
            continue;
        }
        if (id == text::recovery_written_in_part) {
            append_line(text, language, id, list->size(), placed_names(*list, language));
            continue;
        }
        append_line(text, language, id, list->size(), joined_names(*list, 4, false));
    }
    if (report.untrusted != 0) append_line(text, language, text::recovery_untrusted, report.untrusted, {});
    return text;
}

} // namespace vorna::core
