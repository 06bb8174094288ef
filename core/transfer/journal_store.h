// The transfer recovery journal: a folder of small records, one per item
// being transferred through a work folder, written durably before each step
// they protect, so that after a crash or power cut the folder shows either the
// old state or a record the next start can finish or undo from.
//
// Files in the journal folder (id: a record's id, session: a store's session,
// both ASCII hexadecimal digits):
//   {id}.json            one record (see recovery_record.h)
//   {id}.tmp             the record while written; readers ignore it
//   {id}.objects         the record's object list: a compact JSON array of strings
//   {id}.objects.tmp     the object list while written
//   {session}.lock       the run lock of one store: held (flock) while its program runs
//
// Every replacement is: write a temporary file, fsync it, rename it over the
// record, fsync the folder. A reader therefore sees the old or the new record,
// never a torn one, and a record that rename made visible survives a power cut.
//
// Run lock: the first write of a store takes an exclusive lock on
// {session}.lock and keeps it while any copy of the store lives; the last
// copy removes the file when it goes and no record of its run is left (a
// crash leaves it, unlocked). A record whose
// `run` names a lock that can be taken (or whose lock file is gone) belongs to
// a program that has ended; see probe_run_lock.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs/fs_error.h"
#include "base/unique_fd.h"
#include "core/transfer/durable_write.h"
#include "core/transfer/recovery_record.h"

namespace vorna::core {

// What a transfer uses of the journal; the runner holds it as an optional
// shared reference (none when the program has no data folder).
class TransferJournal {
public:
    virtual ~TransferJournal() = default;
    // Writes {id}.json durably, with `run` set to the store's session.
    virtual FsResult<void> write(const transfer_recovery::Record& record) const = 0;
    // Removes {id}.json and {id}.objects; files already gone are no error.
    virtual FsResult<void> remove(std::string_view id) const = 0;
    // Writes {id}.objects durably, the strings sorted by their bytes.
    virtual FsResult<void> write_objects(std::string_view id, const std::set<std::string>& objects) const = 0;
};

struct LoadedRecords {
    std::vector<transfer_recovery::Record> records; // in the byte order of their file names
    std::size_t invalid = 0; // record files that could not be read or trusted
};

// A journal folder as one program run sees it. Cheap to make; copies share
// the session and the run lock.
class JournalStore final : public TransferJournal {
public:
    // Draws a fresh session; touches nothing on disk.
    explicit JournalStore(std::string root);
    // The journal in a folder opened beforehand (see open_journal_folder):
    // every later step reaches it through the descriptor, which the store
    // keeps, so a folder put in its place at the path afterwards is never
    // the one read or written.
    static JournalStore at_folder(base::UniqueFd folder);

    FsResult<void> write(const transfer_recovery::Record& record) const override;
    FsResult<void> remove(std::string_view id) const override;
    FsResult<void> write_objects(std::string_view id, const std::set<std::string>& objects) const override;

    // Every {name}.json record; never fails. Unreadable, oversized or
    // untrusted files (and records whose id is not their file name) are only
    // counted; temporary, lock and object files are not records at all.
    LoadedRecords load_records() const;

    const std::string& root() const { return root_; }
    const std::string& session() const { return session_; }
    // Whether this store holds its run lock (after its first write).
    bool holds_run_lock() const;

private:
    struct RunLock {
        std::mutex mutex; // serialises the first-write check only
        base::UniqueFd fd;
        std::string path; // of the lock file, once fd holds it
        ~RunLock();       // removes the lock file: the run ended cleanly
    };

    FsResult<void> take_run_lock() const;

    std::string root_;
    std::string session_;
    // Of a store made at_folder; it outlives the run lock, whose end still
    // reaches the folder through it.
    std::shared_ptr<const base::UniqueFd> folder_;
    std::shared_ptr<RunLock> run_;
};

// Opens the journal folder, refusing a link in its place, for at_folder.
FsResult<base::UniqueFd> open_journal_folder(std::string_view path);
// The path that leads through the opened folder's descriptor, wherever the
// folder is now; it stays valid while the descriptor is open.
std::string descriptor_path(const base::UniqueFd& folder);

// Whether the program that wrote records with this run has ended. When the
// lock file is there and could be locked, the descriptor that now holds the
// lock comes along; keep it while acting on that run's records.
struct RunLockProbe {
    bool free = false;
    base::UniqueFd lock;
};
RunLockProbe probe_run_lock(std::string_view root, std::string_view run);

// The journal folder below the program's data folder.
std::string transfer_recovery_folder(std::string_view data_folder);

inline constexpr std::size_t max_record_file_size = 1 << 20;

} // namespace vorna::core
