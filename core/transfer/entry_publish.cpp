#include "core/transfer/entry_publish.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/fs/kept_attributes.h"
#include "core/fs/rename.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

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

} // namespace vorna::core
