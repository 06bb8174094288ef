#include "platform/probes/fixture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "base/unique_fd.h"

namespace vorna::platform {

namespace {

bool exists_unfollowed(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string parent_of(const std::string& path) {
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    if (slash == std::string::npos) return {};
    parent.resize(slash == 0 ? 1 : slash);
    return parent;
}

std::optional<core::FileIdentity> folder_identity(const std::string& path) {
    const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0) return std::nullopt;
    return core::FileIdentity{.device = static_cast<std::uint64_t>(info.st_dev),
                              .inode = static_cast<std::uint64_t>(info.st_ino)};
}

std::expected<void, base::OsError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return std::unexpected(base::OsError::last_os());
        if (wrote == 0) return std::unexpected(base::OsError::bare(base::ErrorKind::WriteZero));
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

void append_le(std::string& out, std::uint64_t value, int bytes) {
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
}

} // namespace

std::expected<std::vector<core::FileIdentity>, base::OsError> make_folder_tree(std::string_view path) {
    std::vector<std::string> missing; // innermost first
    for (std::string at(path); !at.empty() && !exists_unfollowed(at); at = parent_of(at))
        missing.push_back(at);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(base::OsError::last_os());
    }
    struct stat info {};
    if (::stat(std::string(path).c_str(), &info) != 0) return std::unexpected(base::OsError::last_os());
    if (!S_ISDIR(info.st_mode)) return std::unexpected(base::OsError::os(EEXIST));
    std::vector<core::FileIdentity> made;
    for (const std::string& folder : missing) {
        if (const std::optional<core::FileIdentity> identity = folder_identity(folder)) made.push_back(*identity);
    }
    return made;
}

std::expected<void, base::OsError> write_file_replacing(std::string_view path, std::string_view bytes) {
    const base::UniqueFd fd(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return std::unexpected(base::OsError::last_os());
    return write_all(fd.get(), bytes);
}

std::expected<void, base::OsError> make_symbolic_link(std::string_view path, std::string_view target) {
    if (::symlink(std::string(target).c_str(), std::string(path).c_str()) != 0)
        return std::unexpected(base::OsError::last_os());
    return {};
}

std::string build_test_tone_wav(double seconds, double hz) {
    constexpr double rate = 44100;
    constexpr double amplitude = 0.02;
    const double wanted = std::floor(std::max(seconds, 0.0) * rate);
    // The data length must fit the header's 32-bit fields.
    const double most = static_cast<double>((std::uint64_t{1} << 32) / 2 - 32);
    const auto samples = static_cast<std::uint64_t>(std::isnan(wanted) ? 0.0 : std::min(wanted, most));
    const std::uint64_t data_length = samples * 2;
    std::string wav;
    wav.reserve(44 + data_length);
    wav += "RIFF";
    append_le(wav, 36 + data_length, 4);
    wav += "WAVEfmt ";
    append_le(wav, 16, 4);
    append_le(wav, 1, 2);     // PCM
    append_le(wav, 1, 2);     // mono
    append_le(wav, 44100, 4); // samples per second
    append_le(wav, 88200, 4); // bytes per second
    append_le(wav, 2, 2);     // block size
    append_le(wav, 16, 2);    // bits per sample
    wav += "data";
    append_le(wav, data_length, 4);
    for (std::uint64_t j = 0; j < samples; ++j) {
        const double value =
            std::clamp(std::sin(2 * std::numbers::pi * hz * static_cast<double>(j) / rate) * amplitude, -1.0, 1.0);
        const double scaled = std::clamp(value * 32767, -32768.0, 32767.0);
        append_le(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::isnan(scaled) ? 0 : scaled)), 2);
    }
    return wav;
}

std::optional<std::expected<void, base::OsError>> probe_link_support(std::string_view folder) {
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string link = fmt::format("{}/.vorna-probe-link-{}-{}-{}", folder, ::getpid(), nanos, attempt);
        if (exists_unfollowed(link)) continue;
        std::expected<void, base::OsError> made = make_symbolic_link(link, folder);
        if (made) ::unlink(link.c_str());
        return made;
    }
    return std::nullopt;
}

} // namespace vorna::platform
