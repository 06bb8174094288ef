#include "platform/app_env/adapters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/unique_fd.h"

namespace vorna::platform {

using base::ErrorKind;
using base::OsError;

ModeAndOwnership mode_and_ownership(std::string_view path) {
    const std::string text(path);
    struct stat st{};
    if (text.find('\0') != std::string::npos || ::lstat(text.c_str(), &st) != 0) return {.mode = 0, .owned = 2};
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {.mode = st.st_mode, .owned = 2};
    const uid_t me = ::geteuid();
    return {.mode = st.st_mode & 07777, .owned = (st.st_uid == me || me == 0) ? 1 : 0};
}

std::expected<void, OsError> set_permission_bits(std::string_view path, std::uint32_t mode) {
    const std::string text(path);
    if (text.find('\0') != std::string::npos) return std::unexpected(OsError::os(EINVAL));
    // A path descriptor opens no device and needs no read permission; with
    // O_NOFOLLOW a final link is opened as the link itself and refused below.
    base::UniqueFd fd(::open(text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(OsError::last_os());
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(OsError::last_os());
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::unexpected(OsError::bare(ErrorKind::Unsupported));
    const mode_t wanted = (mode & 0777) | (st.st_mode & 07000);
    // fchmod refuses path descriptors; the descriptor's /proc entry reaches the
    // very file that was checked.
    const std::string through = "/proc/self/fd/" + std::to_string(fd.get());
    if (::chmod(through.c_str(), wanted) != 0) return std::unexpected(OsError::last_os());
    return {};
}

std::expected<void, OsError> keep_inherited_fd(posix_spawn_file_actions_t& actions, int fd) {
    // Duplicating a descriptor onto itself clears its close-on-exec flag in
    // the child (and fails the start when the descriptor is not open).
    if (const int error = ::posix_spawn_file_actions_adddup2(&actions, fd, fd); error != 0) {
        return std::unexpected(OsError::os(error));
    }
    return {};
}

std::vector<float> first_channel_samples(std::span<const std::uint8_t> bytes, std::size_t frame_size) {
    std::vector<float> samples;
    if (frame_size < 2) return samples;
    samples.reserve(bytes.size() / frame_size);
    for (std::size_t at = 0; bytes.size() - at >= frame_size; at += frame_size) {
        const auto sample = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        samples.push_back(static_cast<float>(sample) * (1.0f / 32768.0f));
    }
    return samples;
}

} // namespace vorna::platform
