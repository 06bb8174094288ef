#include "core/fs/file_compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include "core/fs/c_path.h"
#include "base/unique_fd.h"

namespace vorna::core {

FsResult<std::size_t> read_full(int fd, std::span<char> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

FsResult<bool> fds_same_content(int a, int b) {
    // Left uninitialised: only the bytes read are compared, and zeroing two
    // blocks per file costs more than reading a small file.
    const auto blocks = std::make_unique_for_overwrite<char[]>(2 * compare_block_size);
    const std::span<char> block_a(blocks.get(), compare_block_size);
    const std::span<char> block_b(blocks.get() + compare_block_size, compare_block_size);
    for (;;) {
        auto got_a = read_full(a, block_a);
        if (!got_a) return std::unexpected(got_a.error());
        auto got_b = read_full(b, block_b);
        if (!got_b) return std::unexpected(got_b.error());
        if (*got_a != *got_b) return false;
        if (std::memcmp(block_a.data(), block_b.data(), *got_a) != 0) return false;
        if (*got_a == 0) return true;
    }
}

FsResult<bool> files_same_content(std::string_view a, std::string_view b) {
    auto pa = c_path(a);
    if (!pa) return std::unexpected(pa.error());
    auto pb = c_path(b);
    if (!pb) return std::unexpected(pb.error());
    base::UniqueFd fa(::open(pa->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fa.valid()) return last_os_fail();
    base::UniqueFd fb(::open(pb->c_str(), O_RDONLY | O_CLOEXEC));
    if (!fb.valid()) return last_os_fail();
    return fds_same_content(fa.get(), fb.get());
}

} // namespace vorna::core
