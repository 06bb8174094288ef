#include "platform/media/exact_copy.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "core/digest/sha256.h"
#include "core/fs/open_file.h"

namespace vorna::platform {

namespace {

core::FsError size_error() {
    return core::FsError::with_message(core::ErrorKind::InvalidData, copy_text::size_differs);
}

// Copies up to `limit` bytes, in the kernel where it can; the count copied.
core::FsResult<std::uint64_t> copy_bytes(int from, int to, std::uint64_t limit) {
    std::uint64_t copied = 0;
    bool in_kernel = true;
    while (copied < limit) {
        const std::uint64_t left = limit - copied;
        if (in_kernel) {
            const ssize_t moved =
                ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 30)), 0);
            if (moved > 0) {
                copied += static_cast<std::uint64_t>(moved);
                continue;
            }
            if (moved == 0) break;
            if (errno == EINTR) continue;
            // Systems and file systems without an in-kernel copy take the loop below.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return core::last_os_fail();
            in_kernel = false;
            continue;
        }
        std::array<char, 8192> buffer{};
        const ssize_t got = ::read(from, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
        if (got < 0) {
            if (errno == EINTR) continue;
            return core::last_os_fail();
        }
        if (got == 0) break;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(to, buffer.data() + written, static_cast<std::size_t>(got) - written);
            if (put < 0) {
                if (errno == EINTR) continue;
                return core::last_os_fail();
            }
            if (put == 0) return core::text_fail(core::ErrorKind::WriteZero, core::text::write_incomplete);
            written += static_cast<std::size_t>(put);
        }
        copied += static_cast<std::uint64_t>(got);
    }
    return copied;
}

} // namespace

core::FsResult<void> copy_exact(std::string_view source, int destination, std::uint64_t expected_size,
                                const std::function<void()>& after_size_check) {
    auto file = core::open_regular_file(source);
    if (!file) return std::unexpected(file.error());
    if (file->metadata.size != expected_size) return std::unexpected(size_error());
    if (after_size_check) after_size_check();
    auto copied = copy_bytes(file->fd.get(), destination, expected_size + 1);
    if (!copied) return std::unexpected(copied.error());
    if (*copied != expected_size) return std::unexpected(size_error());
    if (::fsync(destination) != 0) return core::last_os_fail();
    return {};
}

std::optional<FileDigest> hash_file_sha256(std::string_view path) {
    auto file = core::open_regular_file(path);
    if (!file) return std::nullopt;
    std::vector<char> chunk(1 << 20, '\0');
    core::Sha256 digest;
    std::uint64_t count = 0;
    while (true) {
        const ssize_t got = ::read(file->fd.get(), chunk.data(), chunk.size());
        // An interrupted read counts as a failure too: the caller treats none as a mismatch.
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        digest.update(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        count += static_cast<std::uint64_t>(got);
    }
    return FileDigest{.size = count, .sha256_hex = digest.finish_hex()};
}

} // namespace vorna::platform
