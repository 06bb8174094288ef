#include "core/fs/copy_tree.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/fs/c_path.h"
#include "core/fs/folder_pair.h"
#include "core/fs/parallel_items.h"
#include "core/fs/read_dir.h"
#include "core/fs/rename.h"
#include "base/unique_fd.h"
#include "core/fs/work_folder.h"
#include "core/fs/kept_attributes.h"

namespace vorna::core {

namespace {

constexpr const char* staged_name = "data";

FsResult<void> unsupported_kind() {
    return text_fail(ErrorKind::Unsupported, text::cannot_copy_kind);
}

// Bytes copied between two starts of write-back.
constexpr std::size_t writeback_step = std::size_t{8} << 20;
// The most one in-kernel copy call moves (the kernel's own cap on one call).
constexpr std::size_t largest_call = 0x7ffff000;

// Asks the kernel to start writing the range to the disk now, without
// waiting for it. A copy the caller flushes is flushed before it is
// recorded; started early, that flush overlaps the copying and comparing and
// finds little left to write. Advisory only: the flush reports any write error.
void start_writeback(int fd, off_t from, off_t length) {
    ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}

// In-kernel copies from the current positions of two files:
// copy_file_range first, which shares the blocks where the file system can
// (a reflink) and copies on the server of a network file system; sendfile
// once the kernel refuses it for the pair (across file systems, or a file
// system without it), or when it finds nothing in a file that holds bytes
// all the same (the size of a /proc file reads 0).
class KernelCopy {
  public:
    explicit KernelCopy(bool sized) : plain_(!sized) {}

    // The bytes moved (0 at the end of the source), or -1 with errno set.
    ssize_t step(int out, int in, std::size_t count) {
        if (!plain_) {
            const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
            if (moved > 0 || (moved == 0 && moved_any_)) {
                moved_any_ = true;
                return moved;
            }
            if (moved < 0 && !kernel_refused(errno)) return -1;
            plain_ = true;
        }
        return ::sendfile(out, in, nullptr, count);
    }

  private:
    static bool kernel_refused(int error) {
        return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
    }

    bool plain_;
    bool moved_any_ = false;
};

// All bytes of `in` onto `out`; `size` is the source's size as examined.
// A steered copy may be paused or stopped after each chunk.
FsResult<void> copy_bytes(int out, int in, off_t size, CopyFlush flush, const CopySteer::Step& step, bool steered) {
    KernelCopy copy(size > 0);
    const bool early_writeback = flush == CopyFlush::by_caller;
    const std::size_t call = early_writeback || steered ? writeback_step : largest_call;
    off_t written = 0;
    off_t started = 0; // write-back started up to here
    for (;;) {
        const ssize_t moved = copy.step(out, in, call);
        if (moved < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (moved == 0) break;
        written += moved;
        if (!step.go_on()) return fs_fail(copy_stopped());
        if (early_writeback && static_cast<std::size_t>(written - started) >= writeback_step) {
            start_writeback(out, started, written - started);
            started = written;
        }
    }
    if (early_writeback && written > started) start_writeback(out, started, written - started);
    return {};
}

// How a file's bytes are written: the flush asked for, and the step of the
// steer they are written in.
struct FileWrite {
    CopyFlush flush;
    const CopySteer::Step& step;
    bool steered;
    KeptRefusals* refused = nullptr; // what the target refused once, not asked again
};

// Writes the open source file `in` (examined as `source`) to `name` in
// `dir`, opened with O_WRONLY | O_CREAT and `create` (O_TRUNC over a staged
// file of our own, O_EXCL for one at its name); `made`, when given, hears of
// the new file before anything is written to it. The bytes, then the
// attributes the target keeps, and the times once the file is closed: a
// share's bridge sends the bytes at the close and would date the file then.
// The file is made with the source's permission bits (writable by its owner
// while it is written), so a target that refuses a later chmod opens it no
// wider than the source; a source that reports no mode of its own gives the
// user's default mode, which the copy keeps.
FsResult<void> write_file_at(int dir, const char* name, int create, int in, const struct stat& source,
                             const FileWrite& write, const std::function<FsResult<void>(int fd)>& made = {}) {
    const mode_t mode = reports_no_mode(in, source) ? 0666 : (source.st_mode & 0777) | 0200;
    base::UniqueFd out(::openat(dir, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | create, mode));
    if (!out.valid()) return errno == EEXIST ? text_fail(ErrorKind::AlreadyExists, text::target_exists) : last_os_fail();
    if (made) {
        if (auto noted = made(out.get()); !noted) return noted;
    }
    if (auto copied = copy_bytes(out.get(), in, source.st_size, write.flush, write.step, write.steered); !copied)
        return copied;
    if (auto kept = copy_kept_modes(in, source, out.get(), write.refused); !kept) return kept;
    return close_keeping_times(std::move(out), dir, name, source, write.refused);
}

// Copies files through one private staging folder beside the top target:
// each file is written there as "data" and renamed out to its place without
// replacing anything. A folder per file would cost a directory inode made
// and freed for each file, and on ext4 the allocations that follow many
// fresh frees scan past them one by one. Each worker thread has its own.
class Stager {
  public:
    Stager(const CoreOs& os, const std::string& parent, CopyFlush flush, const CopySteer* steer)
        : os_(os), parent_(parent), flush_(flush), steer_(steer) {}
    Stager(const Stager&) = delete;
    Stager& operator=(const Stager&) = delete;
    // The staging folder holds nothing once every file has left it.
    ~Stager() {
        if (path_) ::rmdir(path_->c_str());
    }

    // The file `name` of the folder `from_dir` becomes `to_name` in `to_dir`
    // (names may be whole paths with the current folder).
    FsResult<void> copy_file(int from_dir, const std::string& name, int to_dir, const std::string& to_name) {
        if (!go_on(steer_)) return fs_fail(copy_stopped());
        const CopySteer::Step step(steer_);
        base::UniqueFd in(::openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!in.valid()) return errno == ELOOP ? unsupported_kind() : last_os_fail();
        struct stat st {};
        if (::fstat(in.get(), &st) != 0) return last_os_fail();
        if (!S_ISREG(st.st_mode)) return unsupported_kind();
        if (!folder_.valid()) {
            auto made = create_work_dir(parent_);
            if (!made) return std::unexpected(made.error());
            path_ = std::move(*made);
            folder_.reset(::open(path_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!folder_.valid()) return last_os_fail();
        }
        FsResult<void> result = write_file_at(folder_.get(), staged_name, O_TRUNC, in.get(), st,
                                              {.flush = flush_, .step = step, .steered = steer_ != nullptr});
        if (result) result = renameat_no_replace(os_, folder_.get(), staged_name, to_dir, to_name);
        if (!result) ::unlinkat(folder_.get(), staged_name, 0);
        return result;
    }

  private:
    const CoreOs& os_;
    const std::string& parent_;
    const CopyFlush flush_;
    const CopySteer* steer_;
    std::optional<std::string> path_;
    base::UniqueFd folder_;
};

// The folders made at the target (first: source, second: target), in the
// walk's order, and the files still to copy.
struct CopyPlan {
    std::vector<FolderPair> folders;
    std::vector<struct stat> folder_stats; // each source folder before it was listed
    std::vector<PairedFile> files;
};

// Makes the target folders and lists the files; a link, device, FIFO or
// socket anywhere ends the walk before any file is copied.
// The mode a folder of the copy is made with: no wider than the source (its
// owner may fill it) until its own bits come; the user's default mode where
// the source reports none.
mode_t new_folder_mode(const std::string& source, const struct stat& st) {
    mode_t mode = (st.st_mode & 0777) | 0700;
    if ((st.st_mode & 07777) == 0700) {
        const base::UniqueFd folder(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.valid() && reports_no_mode(folder.get(), st)) mode = 0777;
    }
    return mode;
}

// With `made` the target folder is there already (made by the caller).
FsResult<void> plan_folder(const std::string& source, const std::string& target, CopyPlan& plan, bool made = false) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return last_os_fail();
    if (!made && ::mkdir(target.c_str(), new_folder_mode(source, st)) != 0) return last_os_fail();
    const std::size_t index = plan.folders.size();
    plan.folders.push_back(FolderPair{source, target});
    plan.folder_stats.push_back(st);
    auto entries = read_dir_raw_entries(source);
    if (!entries) return std::unexpected(entries.error());
    for (auto& entry : *entries) {
        if (entry.kind == FsItemKind::File) {
            plan.files.push_back(PairedFile{index, std::move(entry.name)});
        } else if (entry.kind == FsItemKind::Folder) {
            auto planned = plan_folder(join_child(source, entry.name), join_child(target, entry.name), plan);
            if (!planned) return planned;
        } else {
            return unsupported_kind();
        }
    }
    return {};
}

// The folders' attributes, innermost first and only once every file is in:
// a read-only source folder must not block the copy of its children.
FsResult<void> apply_folder_attributes(const CopyPlan& plan) {
    for (std::size_t i = plan.folders.size(); i-- > 0;) {
        const FolderPair& pair = plan.folders[i];
        if (auto applied = copy_folder_attributes(pair.first, plan.folder_stats[i], pair.second); !applied)
            return applied;
    }
    return {};
}

FsResult<void> copy_folder(const CoreOs& os, const std::string& staging_parent, const std::string& source,
                           const std::string& target, CopyFlush flush, const CopySteer* steer) {
    CopyPlan plan;
    if (auto planned = plan_folder(source, target, plan); !planned) return planned;

    const unsigned workers = parallel_worker_count(plan.files.size());
    std::deque<Stager> stagers;
    std::vector<FolderPairCursor> cursors(workers);
    for (unsigned i = 0; i < workers; ++i)
        stagers.emplace_back(os, staging_parent, flush, steer);
    auto copied =
        check_items_in_parallel(plan.files.size(), workers, [&](unsigned worker, std::size_t index) -> FsResult<bool> {
            const PairedFile& file = plan.files[index];
            FolderPairCursor& cursor = cursors[worker];
            if (auto opened = cursor.move_to(plan.folders, file.folder); !opened)
                return std::unexpected(opened.error());
            auto done = stagers[worker].copy_file(cursor.first(), file.name, cursor.second(), file.name);
            if (!done) return std::unexpected(done.error());
            return true;
        });
    if (!copied) return std::unexpected(copied.error());
    return apply_folder_attributes(plan);
}

// A file of an in-place copy, created at its name (never over anything).
FsResult<void> copy_file_in_place(int from_dir, const char* name, int to_dir, const char* to_name, CopyFlush flush,
                                  const CopySteer* steer, KeptRefusals& refused,
                                  const std::function<FsResult<void>(int fd)>& made = {}) {
    if (!go_on(steer)) return fs_fail(copy_stopped());
    const CopySteer::Step step(steer);
    base::UniqueFd in(::openat(from_dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid()) return errno == ELOOP ? unsupported_kind() : last_os_fail();
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return last_os_fail();
    if (!S_ISREG(st.st_mode)) return unsupported_kind();
    return write_file_at(to_dir, to_name, O_EXCL, in.get(), st,
                         {.flush = flush, .step = step, .steered = steer != nullptr, .refused = &refused}, made);
}

FsResult<FileIdentity> identity_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return last_os_fail();
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FsResult<void> copy_folder_in_place(const std::string& source, const std::string& target, CopyFlush flush,
                                    const CopySteer* steer, const MadeInPlace& made) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return last_os_fail();
    if (::mkdir(target.c_str(), new_folder_mode(source, st)) != 0)
        return errno == EEXIST ? text_fail(ErrorKind::AlreadyExists, text::target_exists) : last_os_fail();
    // Still empty and ours, it goes again when no one may hear of it.
    const auto unmade = [&](FsError error) -> FsResult<void> {
        (void)::rmdir(target.c_str());
        return fs_fail(std::move(error));
    };
    {
        const base::UniqueFd folder(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return unmade(FsError::os(errno));
        auto identity = identity_of(folder.get());
        if (!identity) return unmade(identity.error());
        if (auto noted = made(*identity); !noted) return unmade(noted.error());
    }
    CopyPlan plan;
    if (auto planned = plan_folder(source, target, plan, true); !planned) return planned;
    // One file after another, as a plain recursive copy writes them: the
    // bridge serves a tree that way over one connection.
    FolderPairCursor cursor;
    KeptRefusals refused;
    for (const PairedFile& file : plan.files) {
        if (auto opened = cursor.move_to(plan.folders, file.folder); !opened) return opened;
        if (auto done = copy_file_in_place(cursor.first(), file.name.c_str(), cursor.second(), file.name.c_str(), flush,
                                           steer, refused);
            !done)
            return done;
    }
    return apply_folder_attributes(plan);
}

} // namespace

FsResult<void> copy_folder_attributes(std::string_view source, const struct stat& source_stat,
                                      std::string_view target) {
    auto s = c_path(source);
    if (!s) return std::unexpected(s.error());
    auto t = c_path(target);
    if (!t) return std::unexpected(t.error());
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    base::UniqueFd from(::open(s->c_str(), flags));
    if (!from.valid()) return last_os_fail();
    base::UniqueFd to(::open(t->c_str(), flags));
    if (!to.valid()) return last_os_fail();
    return copy_kept_attributes(from.get(), source_stat, to.get());
}

FsError copy_stopped() { return FsError{.kind = ErrorKind::Interrupted, .code = ECANCELED, .message = {}}; }

bool is_copy_stopped(const FsError& error) { return error.kind == ErrorKind::Interrupted && error.code == ECANCELED; }

FsResult<void> copy_tree(const CoreOs& os, std::string_view source_text, std::string_view target_text,
                         CopyFlush flush, const CopySteer* steer) {
    auto source = c_path(source_text);
    if (!source) return std::unexpected(source.error());
    auto target = c_path(target_text);
    if (!target) return std::unexpected(target.error());
    std::string parent(split_last_component(*target).first);
    if (parent.empty()) parent = ".";

    struct stat st {};
    if (::lstat(source->c_str(), &st) != 0) return last_os_fail();
    if (S_ISREG(st.st_mode)) {
        Stager stager(os, parent, flush, steer);
        return stager.copy_file(AT_FDCWD, *source, AT_FDCWD, *target);
    }
    if (!S_ISDIR(st.st_mode)) return unsupported_kind();
    return copy_folder(os, parent, *source, *target, flush, steer);
}

FsResult<void> copy_tree_in_place(std::string_view source_text, std::string_view target_text, CopyFlush flush,
                                  const CopySteer* steer, const MadeInPlace& made) {
    auto source = c_path(source_text);
    if (!source) return std::unexpected(source.error());
    auto target = c_path(target_text);
    if (!target) return std::unexpected(target.error());
    struct stat st {};
    if (::lstat(source->c_str(), &st) != 0) return last_os_fail();
    if (S_ISDIR(st.st_mode)) return copy_folder_in_place(*source, *target, flush, steer, made);
    if (!S_ISREG(st.st_mode)) return unsupported_kind();
    bool created = false;
    bool heard = false;
    KeptRefusals refused;
    auto copied = copy_file_in_place(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), flush, steer, refused,
                                     [&](int fd) -> FsResult<void> {
                                         created = true;
                                         auto identity = identity_of(fd);
                                         if (!identity) return std::unexpected(identity.error());
                                         if (auto noted = made(*identity); !noted) return noted;
                                         heard = true;
                                         return {};
                                     });
    // Made here but never recorded, the file is ours alone and still empty.
    if (!copied && created && !heard) (void)::unlink(target->c_str());
    return copied;
}

} // namespace vorna::core
