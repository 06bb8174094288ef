#include "platform/probes/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/unique_fd.h"

namespace vorna::platform {

std::optional<std::string> read_small_file(std::string_view path, std::size_t limit) {
    const base::UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    std::array<char, 8192> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        if (text.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

} // namespace vorna::platform
