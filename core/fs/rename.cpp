#include "core/fs/rename.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/fs/c_path.h"
#include "core/naming/unicode.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

std::atomic<std::uint64_t> rename_counter{0};

struct Placeholder {
    bool examined = false;
    ino_t inode = 0;
};

FsError rename_error(int e) {
    if (e == EXDEV) return FsError::bare(ErrorKind::CrossesDevices);
    return FsError::os(e);
}

// Renaming over an exclusively created placeholder, for file systems whose
// rename cannot refuse an existing target by itself.
FsResult<void> rename_through_placeholder(const CoreOs& os, int from_dir, const char* from, int to_dir,
                                          const char* to) {
    struct stat source{};
    if (::fstatat(from_dir, from, &source, AT_SYMLINK_NOFOLLOW) != 0) return last_os_fail();
    const bool folder = S_ISDIR(source.st_mode);
    Placeholder placeholder;
    if (folder) {
        if (::mkdirat(to_dir, to, 0700) != 0) {
            if (errno == EEXIST) return text_fail(ErrorKind::AlreadyExists, text::target_exists);
            return last_os_fail();
        }
        struct stat st{};
        if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) placeholder = {true, st.st_ino};
    } else {
        const int fd = ::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) return text_fail(ErrorKind::AlreadyExists, text::target_exists);
            return last_os_fail();
        }
        struct stat st{};
        if (::fstat(fd, &st) == 0) placeholder = {true, st.st_ino};
        ::close(fd);
    }

    auto renamed = os.rename_at(from_dir, from, to_dir, to, false);
    if (renamed) return {};
    const FsError failure = renamed.error().code == EXDEV ? FsError::bare(ErrorKind::CrossesDevices) : renamed.error();

    // Remove the placeholder only while it is provably still ours.
    struct stat now{};
    const bool still_ours = ::fstatat(to_dir, to, &now, AT_SYMLINK_NOFOLLOW) == 0 && placeholder.examined &&
                            now.st_ino == placeholder.inode && (folder || now.st_size == 0);
    if (still_ours) {
        ::unlinkat(to_dir, to, folder ? AT_REMOVEDIR : 0);
        return fs_fail(failure);
    }
    return text_fail(failure.kind, text::rename_left_at_target, {{"name", base::utf8_lossy(to)}}, {{"error", failure}});
}

} // namespace

FsResult<void> renameat_no_replace(const CoreOs& os, int from_dir, const std::string& from, int to_dir,
                                   const std::string& to) {
    auto from_c = c_path(from, text::path_has_nul);
    if (!from_c) return std::unexpected(from_c.error());
    auto to_c = c_path(to, text::path_has_nul);
    if (!to_c) return std::unexpected(to_c.error());
    auto renamed = os.rename_at(from_dir, from_c->c_str(), to_dir, to_c->c_str(), true);
    if (renamed) return {};
    const int e = renamed.error().code;
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP)
        return rename_through_placeholder(os, from_dir, from_c->c_str(), to_dir, to_c->c_str());
    if (e == 0) return renamed;
    return fs_fail(rename_error(e));
}

FsResult<void> rename_path_no_replace(const CoreOs& os, std::string_view from, std::string_view to) {
    return renameat_no_replace(os, current_folder, std::string(from), current_folder, std::string(to));
}

FsResult<void> rename_no_replace(const CoreOs& os, std::string_view from, std::string_view to) {
    // A target that cannot be looked at (missing, or a path holding NUL) goes
    // to the plain rename, which reports a NUL in either path as such.
    struct stat target{};
    if (to.find('\0') != std::string_view::npos || ::lstat(std::string(to).c_str(), &target) != 0)
        return rename_path_no_replace(os, from, to);

    // The target exists: only the source itself under another letter case may be renamed onto.
    if (lower_case(base::utf8_lossy(from)) != lower_case(base::utf8_lossy(to)))
        return text_fail(ErrorKind::AlreadyExists, text::target_exists);

    auto [parent, name] = split_last_component(from);
    std::string temporary = parent.empty() ? std::string() : join_child(parent, "");
    temporary += "." + base::utf8_lossy(name) + ".vorna-tmp-" + std::to_string(::getpid()) + "-" +
                 std::to_string(rename_counter.fetch_add(1));

    auto first = rename_path_no_replace(os, from, temporary);
    if (!first) return first;
    auto second = rename_path_no_replace(os, temporary, to);
    if (second) return {};
    auto rollback = rename_path_no_replace(os, temporary, from);
    if (rollback) return second;
    return text_fail(second.error().kind, text::rename_and_rollback_failed, {{"path", temporary}},
                     {{"error", second.error()}, {"reason", rollback.error()}});
}

} // namespace vorna::core
