#include "core/transfer/entry_publish.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>

#include "core/fs/file_compare.h"
#include "core/fs/kept_attributes.h"
#include "core/fs/rename.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

namespace {

// A staged folder may carry its source's read-only mode: its entries can
// leave only once its owner may write it. A file system that keeps no modes
// refuses the change and lets them leave anyway.
FsResult<struct stat> open_to_leave(int folder) {
    struct stat st{};
    if (::fstat(folder, &st) != 0) return last_os_fail();
    (void)::fchmod(folder, (st.st_mode & 07777) | 0700);
    return st;
}

} // namespace

bool folder_rename_refused(const FsError& error) {
    switch (error.code) {
    case EIO:
    case EOPNOTSUPP:
    case ENOSYS:
    case EPERM: return true;
    default: return false;
    }
}

namespace {

// An empty file at the name in a folder being completed: the placeholder a
// rename that could not refuse an existing target by itself made, left by a
// run killed before the file went over it.
bool placeholder_left_at(int folder, const std::string& name) {
    struct stat st{};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

FsResult<void> move_entries(const CoreOs& os, int from, int to, bool completing) {
    auto names = os.list_fd(from);
    if (!names) return std::unexpected(names.error());
    for (const std::string& name : *names) {
        auto kind = os.kind_at(from, name.c_str());
        if (!kind) return std::unexpected(kind.error());
        if (kind->first == FsItemKind::File) {
            auto moved = renameat_no_replace(os, from, name, to, name);
            if (!moved && completing && moved.error().kind == ErrorKind::AlreadyExists &&
                placeholder_left_at(to, name))
                moved = os.rename_at(from, name.c_str(), to, name.c_str(), false);
            if (!moved) return moved;
            continue;
        }
        if (kind->first != FsItemKind::Folder) return text_fail(ErrorKind::Unsupported, text::cannot_copy_kind);
        auto staged = os.open_at(from, name.c_str(), OpenKind::Folder);
        if (!staged) return std::unexpected(staged.error());
        // Its times before its entries leave it.
        auto st = open_to_leave(staged->get());
        if (!st) return std::unexpected(st.error());
        if (auto made = os.mkdir_at(to, name.c_str(), 0700); !made && made.error().kind != ErrorKind::AlreadyExists)
            return made;
        auto inside = os.open_at(to, name.c_str(), OpenKind::Folder);
        if (!inside) return std::unexpected(inside.error());
        if (auto filled = move_entries(os, staged->get(), inside->get(), completing); !filled) return filled;
        if (auto kept = copy_kept_attributes(staged->get(), *st, inside->get()); !kept) return kept;
        if (auto removed = os.unlink_at(from, name.c_str(), true); !removed) return removed;
    }
    return {};
}

} // namespace

FsResult<void> move_entries_into(const CoreOs& os, int from, int to) { return move_entries(os, from, to, false); }

FsResult<void> publish_by_entries(const CoreOs& os, int work, const std::string& name, int destination,
                                  const std::function<FsResult<void>(FileIdentity)>& made) {
    auto staged = os.open_at(work, name.c_str(), OpenKind::Folder);
    if (!staged) return std::unexpected(staged.error());
    auto st = open_to_leave(staged->get());
    if (!st) return std::unexpected(st.error());
    if (auto folder = os.mkdir_at(destination, name.c_str(), 0700); !folder) return folder;
    // A folder made but not yet shown (a bridge that lists new entries late)
    // goes again while it is empty: no record names it yet.
    const auto unmade = [&](const FsError& error) -> FsResult<void> {
        (void)os.unlink_at(destination, name.c_str(), true);
        return std::unexpected(error);
    };
    auto target = os.open_at(destination, name.c_str(), OpenKind::Folder);
    if (!target) return unmade(target.error());
    auto identity = os.identity_of_fd(target->get());
    if (!identity) return unmade(identity.error());
    if (auto noted = made(*identity); !noted) {
        // Still empty and ours: it goes again, and the staged copy stays whole.
        if (auto there = os.kind_at(destination, name.c_str()); there && there->second == *identity)
            (void)os.unlink_at(destination, name.c_str(), true);
        return noted;
    }
    if (auto filled = move_entries_into(os, staged->get(), target->get()); !filled) return filled;
    if (auto kept = copy_kept_attributes(staged->get(), *st, target->get()); !kept) return kept;
    return os.unlink_at(work, name.c_str(), true);
}

FsResult<void> complete_by_entries(const CoreOs& os, int work, const std::string& name, int target) {
    auto staged = os.open_at(work, name.c_str(), OpenKind::Folder);
    if (!staged) {
        if (is_not_found_error(staged.error())) return {};
        return std::unexpected(staged.error());
    }
    auto st = open_to_leave(staged->get());
    if (!st) return std::unexpected(st.error());
    if (auto filled = move_entries(os, staged->get(), target, true); !filled) return filled;
    if (auto kept = copy_kept_attributes(staged->get(), *st, target); !kept) return kept;
    return os.unlink_at(work, name.c_str(), true);
}

namespace {

// The entry `name` of `dir` opened as the kind asked, never through a link.
FsResult<base::UniqueFd> open_entry(int dir, const std::string& name, bool folder) {
    const int flags = folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW : O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return last_os_fail();
    return base::UniqueFd(fd);
}

} // namespace

FsResult<bool> holds_copy_of(int copy, int original, bool cut_short) {
    struct stat held{}, wanted{};
    if (::fstat(copy, &held) != 0 || ::fstat(original, &wanted) != 0) return last_os_fail();
    if (!S_ISREG(held.st_mode) || !S_ISREG(wanted.st_mode)) return false;
    if (held.st_size == wanted.st_size) return fds_same_content(copy, original);
    if (!cut_short || held.st_size > wanted.st_size) return false;
    std::string a(compare_block_size, '\0'), b(compare_block_size, '\0');
    for (off_t left = held.st_size; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(left, compare_block_size));
        auto got_a = read_full(copy, std::span(a.data(), want));
        if (!got_a) return std::unexpected(got_a.error());
        auto got_b = read_full(original, std::span(b.data(), want));
        if (!got_b) return std::unexpected(got_b.error());
        if (*got_a != want || *got_b != want || a.compare(0, want, b, 0, want) != 0) return false;
        left -= static_cast<off_t>(want);
    }
    return true;
}

FsResult<bool> holds_only_copies_of(const CoreOs& os, int target, int source, bool cut_short) {
    auto names = os.list_fd(target);
    if (!names) return std::unexpected(names.error());
    for (const std::string& name : *names) {
        auto kind = os.kind_at(target, name.c_str());
        if (!kind) return std::unexpected(kind.error());
        struct stat original{};
        if (::fstatat(source, name.c_str(), &original, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return false;
            return last_os_fail();
        }
        if (kind->first == FsItemKind::Folder) {
            if (!S_ISDIR(original.st_mode)) return false;
            auto inside = open_entry(target, name, true);
            if (!inside) return std::unexpected(inside.error());
            auto from = open_entry(source, name, true);
            if (!from) return std::unexpected(from.error());
            auto only = holds_only_copies_of(os, inside->get(), from->get(), cut_short);
            if (!only || !*only) return only;
            continue;
        }
        if (kind->first != FsItemKind::File || !S_ISREG(original.st_mode)) return false;
        auto copy = open_entry(target, name, false);
        if (!copy) return std::unexpected(copy.error());
        auto from = open_entry(source, name, false);
        if (!from) return std::unexpected(from.error());
        struct stat held{};
        if (::fstat(copy->get(), &held) != 0) return last_os_fail();
        // An empty file is the placeholder a rename that cannot refuse an
        // existing target by itself makes before the file goes over it.
        if (held.st_size == 0) continue;
        auto same = holds_copy_of(copy->get(), from->get(), cut_short);
        if (!same || !*same) return same;
    }
    return true;
}

FsResult<void> keep_source_folder_attributes(const CoreOs& os, int source, int target) {
    auto names = os.list_fd(target);
    if (!names) return std::unexpected(names.error());
    for (const std::string& name : *names) {
        auto kind = os.kind_at(target, name.c_str());
        if (!kind) return std::unexpected(kind.error());
        if (kind->first != FsItemKind::Folder) continue;
        auto from = open_entry(source, name, true);
        if (!from) {
            // A folder the original no longer has keeps what it was given.
            if (is_not_found_error(from.error()) || from.error().code == ENOTDIR || from.error().code == ELOOP) continue;
            return std::unexpected(from.error());
        }
        auto inside = open_entry(target, name, true);
        if (!inside) return std::unexpected(inside.error());
        if (auto kept = keep_source_folder_attributes(os, from->get(), inside->get()); !kept) return kept;
    }
    struct stat st{};
    if (::fstat(source, &st) != 0) return last_os_fail();
    return copy_kept_attributes(source, st, target);
}

FsResult<bool> remove_folder_made_in_place(const CoreOs& os, const std::string& destination, const std::string& name,
                                           std::string_view made, const std::string& source, bool cut_short) {
    auto parent = os.open_path_checked(destination);
    if (!parent) return std::unexpected(parent.error());
    auto there = os.kind_at(parent->get(), name.c_str());
    if (!there) {
        if (is_not_found_error(there.error())) return true;
        return std::unexpected(there.error());
    }
    if (there->first != FsItemKind::Folder) return false;
    auto target = open_entry(parent->get(), name, true);
    if (!target) return std::unexpected(target.error());
    auto opened = os.identity_of_fd(target->get());
    if (!opened) return std::unexpected(opened.error());
    if (*opened != there->second) return false;
    // A file system that numbers its items afresh when mounted again (the
    // desktop's bridge to a share) cannot show the identity recorded: what
    // the folder holds tells then.
    if (identity_text(*opened) != made && !os.fs_type(target->get())) return false;
    if (source.find('\0') != std::string::npos) return false;
    const int original = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (original < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? FsResult<bool>(false) : last_os_fail();
    const base::UniqueFd source_fd(original);
    auto only = holds_only_copies_of(os, target->get(), source_fd.get(), cut_short);
    if (!only || !*only) return only;
    return remove_work_folder_tree(os, destination, name, identity_text(*opened));
}

} // namespace vorna::core
