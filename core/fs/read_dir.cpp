#include "core/fs/read_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "base/utf8.h"
#include "core/fs/c_path.h"
#include "core/fs/parallel_items.h"
#include "base/unique_fd.h"

namespace vorna::core {

namespace {

// A folder is read in 256 KiB batches of kernel records: one system call
// per several thousand entries rather than one per few dozen.
constexpr std::size_t batch_bytes = 256 * 1024;

// A listing's metadata is read in blocks of this many entries, each block on
// one thread: enough to make a hand-over worth it, few enough that the
// threads share a folder of some thousands.
constexpr std::size_t listing_block = 2048;

// One record of getdents64 (linux/dirent.h), read in place.
struct KernelDirent {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1]; // NUL-terminated, padded to the record's length
};

struct RawName {
    const char* name;
    unsigned char type; // DT_*
};

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

FsResult<base::UniqueFd> open_folder(std::string_view folder) {
    auto path = c_path(folder);
    if (!path) return std::unexpected(path.error());
    base::UniqueFd dir(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return last_os_fail();
    return dir;
}

// The batch buffer of this thread, kept from listing to listing: a walk
// lists folder after folder, and a fresh block of this size for each would
// cost an allocation and, once freed, a sweep of the allocator's free lists.
// A listing begun while another runs on the thread (from within its visit)
// takes a block of its own.
struct ThreadBatch {
    std::unique_ptr<char[]> data;
    bool busy = false;
};
thread_local ThreadBatch thread_batch;

class BatchLease {
public:
    BatchLease() : shared_(!thread_batch.busy) {
        // Not value-initialised: the kernel writes what is read.
        if (!shared_) {
            own_.reset(new char[batch_bytes]);
            data_ = own_.get();
            return;
        }
        if (!thread_batch.data) thread_batch.data.reset(new char[batch_bytes]);
        thread_batch.busy = true;
        data_ = thread_batch.data.get();
    }
    ~BatchLease() {
        if (shared_) thread_batch.busy = false;
    }
    BatchLease(const BatchLease&) = delete;
    BatchLease& operator=(const BatchLease&) = delete;
    char* data() const { return data_; }

private:
    bool shared_;
    std::unique_ptr<char[]> own_;
    char* data_ = nullptr;
};

// Calls on_batch(number of records) before the records of each batch the
// kernel gives, then visit(folder descriptor, entry) for each entry but "."
// and "..", in the kernel's order, until a call fails.
template <typename Visit, typename OnBatch>
FsResult<void> for_each_dirent_of(const base::UniqueFd& dir, Visit visit, OnBatch on_batch) {
    const BatchLease buffer;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir.get(), buffer.data(), batch_bytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (got == 0) return {};
        std::size_t records = 0;
        for (long at = 0; at < got; ++records)
            at += reinterpret_cast<const KernelDirent*>(buffer.data() + at)->length;
        on_batch(records);
        for (long at = 0; at < got;) {
            const auto* record = reinterpret_cast<const KernelDirent*>(buffer.data() + at);
            at += record->length;
            if (is_dot_name(record->name)) continue;
            if (auto visited = visit(dir.get(), RawName{record->name, record->type}); !visited) return visited;
        }
    }
}

template <typename Visit>
FsResult<void> for_each_dirent_of(const base::UniqueFd& dir, Visit visit) {
    return for_each_dirent_of(dir, visit, [](std::size_t) {});
}

template <typename Visit>
FsResult<void> for_each_dirent(std::string_view folder, Visit visit) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    return for_each_dirent_of(*dir, visit);
}

// The kind the listing gives, when it gives one.
std::optional<FsItemKind> kind_of_dirent_type(unsigned char type) {
    switch (type) {
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return FsItemKind::Other;
    case DT_DIR: return FsItemKind::Folder;
    case DT_REG: return FsItemKind::File;
    case DT_LNK: return FsItemKind::Link;
    default: return std::nullopt;
    }
}

// Only what a listing shows (the details view's date columns and their sort
// included): no fields the file system must work out. Both times sit in the
// inode beside the modification time, so asking for them costs no extra read.
constexpr unsigned listing_mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_ATIME;

// Fills all but the name: nothing here allocates.
template <typename Details> void fill_details(Details& entry, FsItemKind kind, const struct statx& st) {
    if (kind == FsItemKind::File) entry.size = st.stx_size;
    entry.modified = epoch_seconds(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    if ((st.stx_mask & STATX_BTIME) != 0) entry.created = epoch_seconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    if ((st.stx_mask & STATX_ATIME) != 0) entry.last_used = epoch_seconds(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    entry.kind = kind;
}

void fill_entry(FsEntry& entry, const char* name, FsItemKind kind, const struct statx& st) {
    fill_details(entry, kind, st);
    entry.name = name;
}

FsEntry& entry_of(FsEntry& record) { return record; }
FsEntry& entry_of(UsageEntry& record) { return record.entry; }

// The listing shared by the record kinds: fill(record, kind, status) makes
// each record but its name from what the status read with `mask` gave.
template <typename Record, typename Fill>
FsResult<std::vector<Record>> read_dir_records(std::string_view folder, const std::vector<std::string>& left_out,
                                               unsigned mask, Fill fill) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    // The names first, into one buffer: then the count is known, each record
    // is made once in its place, and the metadata can be read on a few
    // threads at once (the kernel serves them in parallel).
    struct Named {
        std::size_t at; // of the NUL-terminated name in `names`
        unsigned char type;
    };
    std::string names;
    std::vector<Named> named;
    auto listed = for_each_dirent_of(*dir, [&](int, RawName entry) -> FsResult<void> {
        const std::string_view name(entry.name);
        if (!left_out.empty() && std::find(left_out.begin(), left_out.end(), name) != left_out.end()) return {};
        named.push_back(Named{names.size(), entry.type});
        names.append(name).push_back('\0');
        return {};
    });
    if (!listed) return std::unexpected(listed.error());

    std::vector<Record> entries(named.size());
    std::vector<unsigned char> vanished(named.size(), 0);
    constexpr std::size_t chunk = listing_block;
    const std::size_t chunks = (named.size() + chunk - 1) / chunk;
    const int dir_fd = dir->get();
    auto read = check_items_in_parallel(
        chunks, parallel_worker_count(chunks), [&](unsigned, std::size_t c) -> FsResult<bool> {
            for (std::size_t i = c * chunk; i < std::min(named.size(), (c + 1) * chunk); ++i) {
                const char* name = names.data() + named[i].at;
                // Relative to the open folder: no path walk per entry, and
                // only the fields the record asks for.
                struct statx st{};
                if (::statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &st) != 0) {
                    if (errno == ENOENT) { // vanished while listing
                        vanished[i] = 1;
                        continue;
                    }
                    return last_os_fail();
                }
                // Untyped by the listing: the metadata just read tells.
                const FsItemKind kind = kind_of_dirent_type(named[i].type).value_or(kind_from_mode(st.stx_mode));
                fill(entries[i], kind, st);
            }
            return true;
        });
    if (!read) return std::unexpected(read.error());
    // The names are made here, on the calling thread. Made by a helper, they
    // would sit in that thread's own heap; freed there once the caller is
    // done with the records, they become the free end of that heap, which
    // stays resident: the C library gives a thread's heap end back only when
    // a large block is freed in that heap, which a helper never does.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (vanished[i]) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        entry_of(entries[kept++]).name = names.data() + named[i].at;
    }
    entries.resize(kept);
    return entries;
}

} // namespace

FsResult<std::vector<FsEntry>> read_dir_entries(std::string_view folder, const std::vector<std::string>& left_out) {
    return read_dir_records<FsEntry>(folder, left_out, listing_mask, fill_details<FsEntry>);
}

namespace {

// One block of a listing's names, as the folder gave them, and what the
// status reads made of them. The calling thread makes each block as it reads
// the folder, its storage included, so that all of it is freed in the heap
// it was taken from; the thread that reads the block's metadata makes its
// records in place, so that their pages are first touched there.
struct ListingBlock {
    std::size_t first = 0; // the index of its first name in the listing
    std::vector<ListingName> names;
    ListingDetails* details = nullptr; // allocated here, made by its reader
    bool details_made = false;
    std::vector<unsigned char> vanished;

    ListingBlock(std::size_t first_in, std::size_t room) : first(first_in) { names.reserve(room); }
    ~ListingBlock() {
        if (details_made) std::destroy_n(details, names.size());
        if (details != nullptr) std::allocator<ListingDetails>{}.deallocate(details, names.size());
    }
    ListingBlock(const ListingBlock&) = delete;
    ListingBlock& operator=(const ListingBlock&) = delete;
    // Once its last name is in, before any other thread sees it.
    void close() {
        details = std::allocator<ListingDetails>{}.allocate(names.size());
        vanished.assign(names.size(), 0);
    }
};

// The work of one listing, shared by the calling thread and its helpers:
// blocks of names come in while the folder is still read, each to have its
// metadata read, and once every name is in, each to be given to the
// listing's own block work, which goes first.
class ListingWork {
public:
    ListingWork(int dir_fd, const ListingVisit& visit) : dir_fd_(dir_fd), visit_(visit) {}

    // By the calling thread.
    void add(std::unique_ptr<ListingBlock> block) {
        block->close();
        const std::scoped_lock guard(lock_);
        blocks_.push_back(std::move(block));
        more_.notify_one();
    }
    // Every name is in: the block work may begin.
    void all_in(bool with_block_work) {
        const std::scoped_lock guard(lock_);
        all_in_ = true;
        block_work_left_ = with_block_work ? blocks_.size() : 0;
        next_block_work_ = with_block_work ? 0 : blocks_.size();
        more_.notify_all();
    }
    // The listing ends early (a failure thrown out of it): no more is taken,
    // and helpers waiting for names leave.
    void abandon() {
        const std::scoped_lock guard(lock_);
        stopped_ = true;
        more_.notify_all();
    }
    // Something failed: no more is taken.
    void stop(const FsError& error, std::size_t at) {
        const std::scoped_lock guard(lock_);
        if (!error_ || at < error_at_) {
            error_ = error;
            error_at_ = at;
        }
        stopped_ = true;
        more_.notify_all();
    }

    // Takes one item and does it; false when there is none, now (`wait`
    // false) or ever.
    bool do_one(bool wait) {
        std::unique_lock guard(lock_);
        for (;;) {
            if (stopped_) return false;
            if (all_in_ && next_block_work_ < blocks_.size()) {
                ListingBlock& block = *blocks_[next_block_work_++];
                guard.unlock();
                visit_.block(block.first / listing_block, block.names);
                guard.lock();
                if (--block_work_left_ == 0) more_.notify_all();
                return true;
            }
            if (next_read_ < blocks_.size()) {
                ListingBlock& block = *blocks_[next_read_++];
                guard.unlock();
                read(block);
                return true;
            }
            if (all_in_ || !wait) return false;
            more_.wait(guard);
        }
    }
    // By the calling thread: does block work that is left, then waits for
    // the rest; false when the listing stopped.
    bool finish_block_work() {
        while (do_block_work_left()) {
        }
        std::unique_lock guard(lock_);
        more_.wait(guard, [&] { return stopped_ || block_work_left_ == 0; });
        return !stopped_;
    }

    // Once every helper is done.
    const std::optional<FsError>& error() const { return error_; }
    const std::vector<std::unique_ptr<ListingBlock>>& blocks() const { return blocks_; }

private:
    bool do_block_work_left() {
        std::unique_lock guard(lock_);
        if (stopped_ || next_block_work_ >= blocks_.size()) return false;
        guard.unlock();
        return do_one(false);
    }

    void read(ListingBlock& block) {
        std::uninitialized_default_construct_n(block.details, block.names.size());
        block.details_made = true;
        for (std::size_t i = 0; i < block.names.size(); ++i) {
            const ListingName& listed = block.names[i];
            struct statx st{};
            if (::statx(dir_fd_, listed.name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, listing_mask, &st) != 0) {
                if (errno == ENOENT) { // vanished while listing
                    block.vanished[i] = 1;
                    continue;
                }
                stop(FsError::last_os(), block.first + i);
                return;
            }
            fill_details(block.details[i], listed.kind.value_or(kind_from_mode(st.stx_mode)), st);
        }
    }

    const int dir_fd_;
    const ListingVisit& visit_;
    std::mutex lock_;
    std::condition_variable more_;
    std::vector<std::unique_ptr<ListingBlock>> blocks_;
    std::size_t next_read_ = 0;
    std::size_t next_block_work_ = 0;
    std::size_t block_work_left_ = 0;
    bool all_in_ = false;
    bool stopped_ = false;
    std::optional<FsError> error_;
    std::size_t error_at_ = 0;
};

} // namespace

FsResult<void> read_dir_listing(std::string_view folder, const ListingVisit& visit) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    // The folder is read in batches, and each block of names goes to the
    // helpers for its metadata as soon as it is in: the status reads overlap
    // the folder's reading, which is one thread's work. The batches are kept
    // for the listing's length, and each name is a view of its record in
    // them (the kernel ends every name with a NUL), so no name is copied.
    // Each batch is filled to its end before another is taken; the first is
    // this thread's, kept from listing to listing, so that a small folder
    // allocates none. They outlive the helpers, which read the names.
    const BatchLease first_batch;
    std::vector<std::unique_ptr<char[]>> more_batches;
    constexpr std::size_t chunk = listing_block;
    ListingWork work(dir->get(), visit);
    HelperCrew helpers([&](unsigned) {
        while (work.do_one(true)) {
        }
    });
    // However the listing ends, thrown out of included, its helpers stop
    // taking work and are waited for before the names they read go.
    struct Abandon {
        ListingWork& work;
        HelperCrew& helpers;
        ~Abandon() {
            work.abandon();
            helpers.finish();
        }
    } abandon_on_exit{work, helpers};
    auto block = std::make_unique<ListingBlock>(0, chunk);
    std::size_t count = 0;
    // Room enough for the largest record (a name of 255 bytes and its header).
    constexpr std::size_t least_room = 4096;
    char* batch = first_batch.data();
    std::size_t used = 0;
    for (;;) {
        if (batch_bytes - used < least_room) {
            // Not value-initialised: the kernel writes what is read.
            more_batches.emplace_back(new char[batch_bytes]);
            batch = more_batches.back().get();
            used = 0;
        }
        char* const buffer = batch + used;
        const long got = ::syscall(SYS_getdents64, dir->get(), buffer, batch_bytes - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            const FsError failed = FsError::last_os();
            work.stop(failed, 0);
            return std::unexpected(failed);
        }
        if (got == 0) break;
        // Records are whole multiples of eight bytes, so the next read into
        // this batch starts aligned.
        used += static_cast<std::size_t>(got);
        for (long at = 0; at < got;) {
            const auto* record = reinterpret_cast<const KernelDirent*>(buffer + at);
            at += record->length;
            if (is_dot_name(record->name)) continue;
            block->names.push_back(ListingName{.name = record->name, .kind = kind_of_dirent_type(record->type)});
            ++count;
            if (block->names.size() == chunk) {
                // A folder of more than one block has its metadata read on
                // a few threads.
                if (block->first == 0) helpers.start(parallel_worker_count(std::numeric_limits<std::size_t>::max()) - 1);
                work.add(std::exchange(block, std::make_unique<ListingBlock>(count, chunk)));
            }
        }
    }
    if (!block->names.empty()) work.add(std::move(block));
    block.reset();

    // Every name is in: the caller's work on them now runs beside the status
    // reads still to do.
    std::vector<ListingName> listed;
    listed.reserve(count);
    for (const auto& in : work.blocks()) listed.insert(listed.end(), in->names.begin(), in->names.end());
    const bool block_work = static_cast<bool>(visit.block);
    if (block_work) visit.blocks(listed, chunk);
    work.all_in(block_work);
    visit.names(listed);
    if (block_work && work.finish_block_work() && visit.blocks_done) visit.blocks_done();
    while (work.do_one(false)) {
    }
    helpers.finish();
    if (work.error()) return std::unexpected(*work.error());
    for (const auto& in : work.blocks()) {
        for (std::size_t i = 0; i < in->names.size(); ++i)
            visit.details(in->first + i, in->vanished[i] ? nullptr : &in->details[i]);
    }
    return {};
}

void visit_listing_records(const std::vector<FsEntry>& records, const ListingVisit& visit) {
    std::vector<ListingName> listed;
    listed.reserve(records.size());
    for (const FsEntry& record : records) listed.push_back(ListingName{.name = record.name, .kind = record.kind});
    constexpr std::size_t chunk = listing_block;
    const bool block_work = static_cast<bool>(visit.block);
    if (block_work) visit.blocks(listed, chunk);
    visit.names(listed);
    if (block_work) {
        for (std::size_t first = 0; first < listed.size(); first += chunk)
            visit.block(first / chunk, std::span(listed).subspan(first, std::min(chunk, listed.size() - first)));
        if (visit.blocks_done) visit.blocks_done();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FsEntry& record = records[i];
        const ListingDetails details{.size = record.size,
                                     .modified = record.modified,
                                     .created = record.created,
                                     .last_used = record.last_used,
                                     .kind = record.kind,
                                     .hidden = record.hidden};
        visit.details(i, &details);
    }
}

FsResult<std::vector<FsEntry>> read_dir_names_first(std::string_view folder) {
    std::vector<FsEntry> entries;
    auto listed = read_dir_names_first_into(folder, entries);
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<std::vector<FsEntry>> read_dir_names_first(const base::UniqueFd& dir) {
    std::vector<FsEntry> entries;
    auto listed = read_dir_names_first_into(dir, entries);
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<void> read_dir_names_first_into(std::string_view folder, std::vector<FsEntry>& entries) {
    auto dir = open_folder(folder);
    if (!dir) {
        entries.clear();
        return std::unexpected(dir.error());
    }
    return read_dir_names_first_into(*dir, entries);
}

FsResult<void> read_dir_names_first_into(const base::UniqueFd& dir, std::vector<FsEntry>& entries) {
    // Records below `used` are this listing's; those above it are the last
    // listing's, taken over one by one.
    std::size_t used = 0;
    const auto next_record = [&]() -> FsEntry& {
        if (used == entries.size()) {
            entries.emplace_back();
        } else {
            FsEntry& entry = entries[used];
            entry.size.reset();
            entry.modified.reset();
            entry.created.reset();
            entry.last_used.reset();
            entry.hidden = false;
        }
        return entries[used++];
    };
    auto listed = for_each_dirent_of(
        dir,
        [&](int dir_fd, RawName raw) -> FsResult<void> {
            const std::optional<FsItemKind> kind = kind_of_dirent_type(raw.type);
            const std::string_view name(raw.name);
            if (kind && base::is_valid_utf8(name)) {
                FsEntry& entry = next_record();
                entry.name.assign(name);
                entry.kind = *kind;
                return {};
            }
            // Untyped by the listing, or named so that the repaired name no
            // longer reaches it: its details are read now, by its own name.
            struct statx st{};
            if (::statx(dir_fd, raw.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, listing_mask, &st) != 0) {
                if (errno == ENOENT) return {}; // vanished while listing
                return last_os_fail();
            }
            fill_entry(next_record(), raw.name, kind.value_or(kind_from_mode(st.stx_mode)), st);
            return {};
        },
        [&](std::size_t records) { entries.reserve(used + records); });
    entries.resize(listed ? used : 0);
    return listed;
}

bool read_entry_details(std::string_view path, FsEntry& entry) {
    if (entry.modified) return true;
    auto c = c_path(path);
    if (!c) return false;
    struct statx st{};
    if (::statx(AT_FDCWD, c->c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, listing_mask, &st) != 0) return false;
    if (entry.kind == FsItemKind::File) entry.size = st.stx_size;
    entry.modified = epoch_seconds(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    if ((st.stx_mask & STATX_BTIME) != 0) entry.created = epoch_seconds(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    if ((st.stx_mask & STATX_ATIME) != 0) entry.last_used = epoch_seconds(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    return true;
}

FsResult<std::vector<UsageEntry>> read_dir_usage_entries(std::string_view folder) {
    return read_dir_records<UsageEntry>(
        folder, {}, listing_mask | STATX_BLOCKS | STATX_INO | STATX_NLINK,
        [](UsageEntry& record, FsItemKind kind, const struct statx& st) {
            fill_details(record.entry, kind, st);
            const bool known = (st.stx_mask & (STATX_BLOCKS | STATX_INO | STATX_NLINK)) ==
                               (STATX_BLOCKS | STATX_INO | STATX_NLINK);
            if (known) {
                record.usage = ItemUsage{st.stx_blocks * 512, makedev(st.stx_dev_major, st.stx_dev_minor),
                                         st.stx_ino, st.stx_nlink};
            }
        });
}

FsResult<std::vector<RawDirEntry>> read_dir_raw_entries(std::string_view folder) {
    std::vector<RawDirEntry> entries;
    auto listed = for_each_dirent(folder, [&](int dir_fd, RawName entry) -> FsResult<void> {
        if (auto kind = kind_of_dirent_type(entry.type)) {
            entries.push_back(RawDirEntry{entry.name, *kind});
            return {};
        }
        struct statx st{};
        if (::statx(dir_fd, entry.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0) {
            if (errno == ENOENT) return {}; // vanished while listing
            return last_os_fail();
        }
        entries.push_back(RawDirEntry{entry.name, kind_from_mode(st.stx_mode)});
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return entries;
}

FsResult<void> visit_dir_entries(std::string_view folder,
                                 const std::function<FsResult<void>(int dir_fd, const char* name)>& visit) {
    return for_each_dirent(folder, [&](int dir_fd, RawName entry) { return visit(dir_fd, entry.name); });
}

FsResult<std::vector<std::string>> read_dir_raw_names(std::string_view folder) {
    std::vector<std::string> names;
    auto listed = for_each_dirent(folder, [&](int, RawName entry) -> FsResult<void> {
        names.emplace_back(entry.name);
        return {};
    });
    if (!listed) return std::unexpected(listed.error());
    return names;
}

} // namespace vorna::core
