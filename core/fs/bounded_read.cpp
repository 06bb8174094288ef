#include "core/fs/bounded_read.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fs/c_path.h"
#include "base/unique_fd.h"

namespace vorna::core {

namespace {

// Only a regular file of acceptable size goes on to be opened or read.
FsResult<void> check_status(const struct stat& st, std::size_t limit) {
    if (S_ISDIR(st.st_mode)) return os_fail(EISDIR);
    if (!S_ISREG(st.st_mode)) return text_fail(ErrorKind::InvalidInput, text::not_a_regular_file);
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        return text_fail(ErrorKind::InvalidData, text::file_too_large);
    return {};
}

} // namespace

FsResult<std::string> read_regular_file_at(int dir, std::string_view name, std::size_t limit, FinalLink link) {
    auto c = c_path(name);
    if (!c) return std::unexpected(c.error());
    const int no_follow = link == FinalLink::refuse ? O_NOFOLLOW : 0;

    // Looked at before it is opened, so that no device is ever opened; and
    // again on the open descriptor, since the name may lead elsewhere by now.
    struct stat st{};
    if (::fstatat(dir, c->c_str(), &st, link == FinalLink::refuse ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return last_os_fail();
    if (link == FinalLink::refuse && S_ISLNK(st.st_mode)) return os_fail(ELOOP);
    if (auto ok = check_status(st, limit); !ok) return std::unexpected(ok.error());

    base::UniqueFd fd(::openat(dir, c->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_follow));
    if (!fd.valid()) return last_os_fail();
    if (::fstat(fd.get(), &st) != 0) return last_os_fail();
    if (auto ok = check_status(st, limit); !ok) return std::unexpected(ok.error());

    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > limit - text.size())
            return text_fail(ErrorKind::InvalidData, text::file_too_large);
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

FsResult<std::string> read_regular_file(std::string_view path, std::size_t limit, FinalLink link) {
    return read_regular_file_at(AT_FDCWD, path, limit, link);
}

} // namespace vorna::core
