#include "core/archive/archive_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/fs/c_path.h"

namespace vorna::core {

FsResult<std::uint64_t> FileSource::length() {
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return last_os_fail();
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {
constexpr std::size_t read_ahead_size = 64 * 1024;
}

FsResult<std::size_t> FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (into.size() >= read_ahead_size) return read_file(offset, into);
    const bool inside = offset >= window_start_ && offset - window_start_ + into.size() <= window_length_;
    if (!inside) {
        window_.resize(read_ahead_size);
        auto filled = read_file(offset, window_);
        if (!filled) {
            window_length_ = 0;
            return std::unexpected(filled.error());
        }
        window_start_ = offset;
        window_length_ = *filled;
    }
    // Past the end of the data the window is short, and so is the read.
    const std::uint64_t from = offset - window_start_;
    const std::size_t n = from >= window_length_ ? 0 : std::min<std::size_t>(into.size(), window_length_ - from);
    if (n > 0) std::memcpy(into.data(), window_.data() + from, n);
    return n;
}

FsResult<std::size_t> FileSource::read_file(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return os_fail(EINVAL);
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

FsResult<std::size_t> MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
    if (n == 0) return 0;
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
}

FsResult<void> read_exact_at(ArchiveSource& source, std::uint64_t offset, std::span<std::uint8_t> into) {
    auto n = source.read_at(offset, into);
    if (!n) return std::unexpected(n.error());
    if (*n < into.size()) return message_fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    return {};
}

FsResult<base::UniqueFd> open_archive_file(std::string_view path) {
    auto name = c_path(path);
    if (!name) return std::unexpected(name.error());
    base::UniqueFd fd(::open(name->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return last_os_fail();
    return fd;
}

FsError invalid_data_text(TextId why) { return text_error(ErrorKind::InvalidData, why); }

FsError unexpected_eof_text(TextId why) { return text_error(ErrorKind::UnexpectedEof, why); }

} // namespace vorna::core
