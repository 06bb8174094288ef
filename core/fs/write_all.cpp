#include "core/fs/write_all.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/fs/c_path.h"
#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vorna::core {

FsResult<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) return text_fail(ErrorKind::WriteZero, text::write_incomplete);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

FsResult<void> fsync_retrying(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return last_os_fail();
    return {};
}

void sync_dir(std::string_view path) {
    auto c = c_path(path);
    if (!c) return;
    base::UniqueFd fd(::open(c->c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid()) (void)fsync_retrying(fd.get());
}

FsResult<void> send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_os_fail();
        if (n == 0) return text_fail(ErrorKind::WriteZero, text::write_incomplete);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

} // namespace vorna::core
