#include "content/extract/fd_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorna::content {

std::optional<std::uint64_t> file_size_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> read_up_to(int fd, std::size_t limit) {
    std::string bytes;
    constexpr std::size_t step = 64 * 1024;
    while (bytes.size() < limit) {
        const std::size_t old_size = bytes.size();
        const std::size_t want = std::min(step, limit - old_size);
        bytes.resize(old_size + want);
        const ssize_t got = ::read(fd, bytes.data() + old_size, want);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(old_size);
                continue;
            }
            return std::nullopt;
        }
        bytes.resize(old_size + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return bytes;
}

std::optional<std::string> read_exactly_at(int fd, std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace vorna::content
