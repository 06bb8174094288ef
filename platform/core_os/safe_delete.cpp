#include "platform/core_os/safe_delete.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/fs/plain_file_name.h"
#include "platform/core_os/linux_core_os.h"

namespace vorna::platform {

using core::ErrorKind;
using core::FsError;

namespace {

bool same_identity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

core::FsResult<DeleteOutcome> unlink_outcome(int dir, const char* name, int flags) {
    if (::unlinkat(dir, name, flags) == 0) return DeleteOutcome::Deleted;
    if (errno == ENOENT) return DeleteOutcome::Gone;
    return core::last_os_fail();
}

core::FsResult<DeleteOutcome> delete_entry(int dir, const char* name, std::uint64_t context, const EntryCheck& check);

core::FsResult<DeleteOutcome> delete_folder(int dir, const char* name, const struct stat& before) {
    const int raw = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) {
        if (errno == ENOENT) return DeleteOutcome::Gone;
        // It became a file or a link after it was checked.
        if (errno == ENOTDIR || errno == ELOOP) return DeleteOutcome::Changed;
        return core::last_os_fail();
    }
    base::UniqueFd folder(raw);
    struct stat opened{};
    if (::fstat(folder.get(), &opened) != 0) return core::last_os_fail();
    if (!same_identity(opened, before)) return DeleteOutcome::Changed;

    auto names = list_folder_names(folder.get());
    if (!names) return std::unexpected(names.error());
    const EntryCheck accept_all = [](std::uint64_t, const struct stat&) { return true; };
    for (const auto& child : *names) {
        if (child.find('\0') != std::string::npos)
            return core::text_fail(ErrorKind::InvalidData, core::text::name_has_nul);
        // Names read from the folder itself: one component each, whatever bytes they hold.
        auto outcome = delete_entry(folder.get(), child.c_str(), 1, accept_all);
        if (!outcome) return outcome;
        if (*outcome == DeleteOutcome::Changed)
            return core::text_fail(ErrorKind::Other, core::text::delete_changed_inside);
    }

    // The folder may have been swapped for another one while its children went.
    struct stat after{};
    if (::fstatat(dir, name, &after, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return DeleteOutcome::Gone;
        return core::last_os_fail();
    }
    if (!same_identity(after, before)) return DeleteOutcome::Changed;
    return unlink_outcome(dir, name, AT_REMOVEDIR);
}

core::FsResult<DeleteOutcome> delete_entry(int dir, const char* name, std::uint64_t context, const EntryCheck& check) {
    struct stat before{};
    if (::fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return DeleteOutcome::Gone;
        return core::last_os_fail();
    }
    if (!check(context, before)) return DeleteOutcome::Changed;
    if (!S_ISDIR(before.st_mode)) return unlink_outcome(dir, name, 0);
    return delete_folder(dir, name, before);
}

} // namespace

core::FsResult<DeleteOutcome> safe_delete_at(int dir, const char* name, std::uint64_t context,
                                             const EntryCheck& check) {
    // A name with a path in it could reach anything ("../x", "/x", "..").
    if (auto plain = check_name_has_no_path(name); !plain) return std::unexpected(plain.error());
    return delete_entry(dir, name, context, check);
}

core::FsResult<void> remove_created_entry(int dir, const char* name, core::FileIdentity expected,
                                          mode_t expected_type) {
    struct stat st{};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return core::last_os_fail();
    if (static_cast<std::uint64_t>(st.st_dev) != expected.device ||
        static_cast<std::uint64_t>(st.st_ino) != expected.inode || (st.st_mode & S_IFMT) != (expected_type & S_IFMT))
        return core::text_fail(ErrorKind::Other, core::text::delete_not_created_here);
    const int flags = (expected_type & S_IFMT) == S_IFDIR ? AT_REMOVEDIR : 0;
    if (::unlinkat(dir, name, flags) != 0) return core::last_os_fail();
    return {};
}

core::FsResult<OpenedSubfolder> open_subfolder_nofollow(std::string name, base::UniqueFd parent) {
    if (name.find('\0') != std::string::npos)
        return core::text_fail(ErrorKind::InvalidInput, core::text::unusable_name);
    const int raw = ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) return core::last_os_fail();
    base::UniqueFd fd(raw);
    auto st = stat_of_fd(fd.get());
    if (!st) return std::unexpected(st.error());
    return OpenedSubfolder{.name = std::move(name),
                           .identity = {static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino)},
                           .fd = std::move(fd),
                           .parent = std::move(parent)};
}

core::FsResult<std::string> name_to_c_text(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        return std::unexpected(core::invalid_name_error(name));
    return std::string(name);
}

core::FsResult<void> check_name_has_no_path(std::string_view text) {
    const bool plain = !text.empty() && text != "." && text != ".." &&
                       text.find_first_of(std::string_view("/:\\\0", 4)) == std::string_view::npos;
    if (!plain) return core::text_fail(ErrorKind::Other, core::text::file_name_has_path);
    return {};
}

} // namespace vorna::platform
