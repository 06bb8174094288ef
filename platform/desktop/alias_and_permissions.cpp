#include "platform/desktop/alias_and_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/unique_fd.h"
#include "core/path/path.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::platform {

namespace {

bool is_root(std::string_view path) {
    return core::path_root_len(path) == path.size();
}

bool exists_without_following(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool same_item(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

bool is_file_or_folder(const struct stat& info) {
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

} // namespace

AliasOutcome make_alias_links(std::span<const std::string> paths, core::UiLanguage language) {
    AliasOutcome outcome;
    for (const std::string& path : paths) {
        const std::optional<std::string> parent = core::path_parent(path);
        const std::string name(core::path_file_name(path));
        if (is_root(path) || !parent || name.empty()) continue;
        std::string candidate = core::join_path(
            *parent, core::fill_placeholders(core::ui_text(language, core::text::alias_name), {{"name", name}}));
        for (std::uint64_t n = 2;; ++n) {
            // symlink never replaces: a name taken between the look and the
            // creation only moves us on to the next number.
            if (!exists_without_following(candidate)) {
                if (::symlink(path.c_str(), candidate.c_str()) == 0) {
                    outcome.created.push_back(candidate);
                    break;
                }
                if (errno != EEXIST) {
                    outcome.failures.push_back(name + ": " + base::OsError::last_os().display_text());
                    break;
                }
            }
            candidate = core::join_path(
                *parent, core::fill_placeholders(core::ui_text(language, core::text::numbered_alias_name),
                                                 {{"name", name}, {"n", std::to_string(n)}}));
        }
    }
    return outcome;
}

std::uint32_t permission_bits_with_level(std::uint32_t mode, std::uint8_t access_class, std::uint8_t level,
                                         bool folder) {
    const unsigned shift = 6 - 3 * static_cast<unsigned>(std::min<std::uint8_t>(access_class, 2));
    const std::uint32_t read_write = level == 0 ? 6 : level == 1 ? 4 : 0;
    std::uint32_t bits = mode & 0777;
    bits &= ~(6U << shift);
    bits |= read_write << shift;
    if (folder) {
        if (level == 2) {
            bits &= ~(1U << shift);
        } else {
            bits |= 1U << shift;
        }
    }
    return bits;
}

std::expected<PermissionChange, base::OsError> change_permission_level(const std::string& path,
                                                                       std::uint8_t access_class, std::uint8_t level) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 || !is_file_or_folder(seen)) return PermissionChange::skipped;
    const std::uint32_t bits = permission_bits_with_level(seen.st_mode, access_class, level, S_ISDIR(seen.st_mode));

    // An O_PATH descriptor needs no read access, so items the owner cannot
    // read (mode 055 and the like) are reached too.
    const int raw = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) {
        if (errno == ELOOP) return std::unexpected(base::OsError::bare(base::ErrorKind::Unsupported));
        return std::unexpected(base::OsError::last_os());
    }
    const base::UniqueFd fd(raw);
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0) return std::unexpected(base::OsError::last_os());
    if (!is_file_or_folder(now) || !same_item(seen, now)) {
        return std::unexpected(base::OsError::bare(base::ErrorKind::Unsupported));
    }
    // The descriptor's own entry in /proc reaches exactly the opened item.
    const std::string own = "/proc/self/fd/" + std::to_string(fd.get());
    if (::chmod(own.c_str(), static_cast<mode_t>((now.st_mode & 07000) | bits)) != 0) {
        return std::unexpected(base::OsError::last_os());
    }
    return PermissionChange::changed;
}

} // namespace vorna::platform
