#include "core/fs/read_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

// The records of a listing's status reads, each block made in place by the
// thread that reads it: the pages of this large block are first touched (and
// cleared by the kernel) there, beside the status reads, rather than on the
// calling thread before them.
class BlockRecords {
public:
    BlockRecords(std::size_t count, std::size_t block)
        : count_(count), block_(block), data_(std::allocator<ListingDetails>{}.allocate(count)),
          made_((count + block - 1) / block, 0) {}
    ~BlockRecords() {
        for (std::size_t b = 0; b < made_.size(); ++b) {
            if (made_[b]) std::destroy(data_ + b * block_, data_ + std::min(count_, (b + 1) * block_));
        }
        std::allocator<ListingDetails>{}.deallocate(data_, count_);
    }
    BlockRecords(const BlockRecords&) = delete;
    BlockRecords& operator=(const BlockRecords&) = delete;
    // By the one thread that reads block `b`.
    void make(std::size_t b) {
        std::uninitialized_default_construct(data_ + b * block_, data_ + std::min(count_, (b + 1) * block_));
        made_[b] = 1;
    }
    ListingDetails& operator[](std::size_t i) { return data_[i]; }

private:
    std::size_t count_;
    std::size_t block_;
    ListingDetails* data_;
    std::vector<unsigned char> made_;
};

} // namespace

FsResult<void> read_dir_listing(std::string_view folder, const ListingVisit& visit) {
    auto dir = open_folder(folder);
    if (!dir) return std::unexpected(dir.error());
    // The names into one buffer first, as for the records above; what needs
    // only the names (the caller's entries) is then made while the metadata
    // is read, rather than after the last status read. Each name is kept as
    // its kernel type byte, its bytes and a NUL (a name holds no NUL), so
    // that one buffer, sized from the folder's own size, holds all of them:
    // no array grows by doubling and copying while the folder is read, and
    // the names' table is made once, at its final size. Room reserved but
    // not reached is never touched, so a guess too large costs nothing.
    std::string names;
    {
        struct stat folder_status{};
        if (::fstat(dir->get(), &folder_status) == 0 && folder_status.st_size > 0) {
            constexpr std::size_t most = std::size_t{64} << 20;
            names.reserve(std::min(most, 2 * static_cast<std::size_t>(folder_status.st_size)));
        }
    }
    std::size_t count = 0;
    auto read = for_each_dirent_of(*dir, [&](int, RawName entry) -> FsResult<void> {
        names.push_back(static_cast<char>(entry.type));
        names.append(entry.name).push_back('\0');
        ++count;
        return {};
    });
    if (!read) return std::unexpected(read.error());
    std::vector<ListingName> listed(count);
    for (std::size_t i = 0, at = 0; i < count; ++i) {
        const auto type = static_cast<unsigned char>(names[at]);
        const char* const name = names.data() + at + 1;
        const std::size_t length = std::strlen(name);
        listed[i] = ListingName{.name = std::string_view(name, length), .kind = kind_of_dirent_type(type)};
        at += length + 2;
    }

    constexpr std::size_t chunk = listing_block;
    BlockRecords records(listed.size(), chunk);
    std::vector<unsigned char> vanished(listed.size(), 0);
    const std::size_t chunks = (listed.size() + chunk - 1) / chunk;
    const int dir_fd = dir->get();
    // Only the calling thread (worker 0) gives the names, before its first
    // block: what the caller makes from them then sits in its own heap.
    bool names_given = false;
    auto details = check_items_in_parallel(
        chunks, parallel_worker_count(chunks), [&](unsigned worker, std::size_t c) -> FsResult<bool> {
            if (worker == 0 && !names_given) {
                names_given = true;
                visit.names(listed);
            }
            records.make(c);
            for (std::size_t i = c * chunk; i < std::min(listed.size(), (c + 1) * chunk); ++i) {
                struct statx st{};
                if (::statx(dir_fd, listed[i].name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, listing_mask, &st) !=
                    0) {
                    if (errno == ENOENT) { // vanished while listing
                        vanished[i] = 1;
                        continue;
                    }
                    return last_os_fail();
                }
                fill_details(records[i], listed[i].kind.value_or(kind_from_mode(st.stx_mode)), st);
            }
            return true;
        });
    if (!details) return std::unexpected(details.error());
    // Helpers may have taken every block.
    if (!names_given) visit.names(listed);
    for (std::size_t i = 0; i < listed.size(); ++i) visit.details(i, vanished[i] ? nullptr : &records[i]);
    return {};
}

void visit_listing_records(const std::vector<FsEntry>& records, const ListingVisit& visit) {
    std::vector<ListingName> listed;
    listed.reserve(records.size());
    for (const FsEntry& record : records) listed.push_back(ListingName{.name = record.name, .kind = record.kind});
    visit.names(listed);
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
