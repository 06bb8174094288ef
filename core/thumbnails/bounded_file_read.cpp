#include "core/thumbnails/bounded_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/fs/c_path.h"
#include "core/fs/fs_error.h"
#include "core/fs/unique_fd.h"

namespace vorna::core {

std::expected<std::string, std::string> read_regular_file(std::string_view path, std::size_t limit,
                                                          FollowLinks follow) {
    auto text = c_path(path);
    if (!text) return std::unexpected(text.error().display_text());
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow == FollowLinks::yes ? 0 : O_NOFOLLOW);
    const UniqueFd fd(::open(text->c_str(), flags));
    if (!fd.valid()) return std::unexpected(FsError::last_os().display_text());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(FsError::last_os().display_text());
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(fs_text::not_regular_file));
    const auto too_large = [&] { return fmt::format("the file is larger than {} bytes", limit); };
    if (static_cast<std::uint64_t>(st.st_size) > limit) return std::unexpected(too_large());

    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        // One byte of room past the expected end shows a file that grew.
        if (filled == data.size()) {
            if (data.size() >= limit + std::size_t{1}) return std::unexpected(too_large());
            data.resize(std::min(limit + 1, std::max<std::size_t>(data.size() * 2, filled + 4096)));
        }
        const ssize_t n = ::read(fd.get(), data.data() + filled, data.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(FsError::last_os().display_text());
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled > limit) return std::unexpected(too_large());
    }
    data.resize(filled);
    return data;
}

} // namespace vorna::core
