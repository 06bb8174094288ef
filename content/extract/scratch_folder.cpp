#include "content/extract/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include <algorithm>

namespace vorna::content {

namespace {

std::atomic<std::uint64_t> scratch_counter{0};

// Removes everything inside the open folder; links are removed, never followed.
void empty_folder(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) continue;
        if (errno != EISDIR && errno != EPERM) continue;
        const int child = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        empty_folder(child);
        ::close(child);
        ::unlinkat(folder, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

} // namespace

std::expected<std::string, base::OsError> make_scratch_folder() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    const std::uint64_t nonce = nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos) & 0xFFFF'FFFF'FFFFull;
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = tmpdir != nullptr ? tmpdir : "/tmp";
    const std::uint64_t counter = scratch_counter.fetch_add(1);
    std::string path = fmt::format("{}/vorna-{}-{}-{:x}", base, ::getpid(), counter, nonce);
    if (::mkdir(path.c_str(), 0700) != 0) return std::unexpected(base::OsError::last_os());
    return path;
}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

ScratchFolder::~ScratchFolder() {
    remove();
}

void ScratchFolder::remove() {
    if (path_.empty()) return;
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        empty_folder(folder);
        ::close(folder);
    }
    ::rmdir(path_.c_str());
    path_.clear();
}

std::expected<ScratchFolder, base::OsError> create_scratch_folder() {
    auto path = make_scratch_folder();
    if (!path) return std::unexpected(std::move(path.error()));
    return ScratchFolder(std::move(*path));
}

std::string scratch_extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension;
    for (char c : name.substr(dot + 1)) {
        if (extension.size() == 8) break;
        if (c >= 'A' && c <= 'Z')
            extension += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            extension += c;
    }
    return extension;
}

std::expected<std::optional<ScratchCopy>, base::OsError> copy_to_scratch(base::UniqueFd fd, std::string_view path) {
    const std::string extension = scratch_extension(path);
    if (extension.empty()) return std::optional<ScratchCopy>{};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(base::OsError::last_os());
    if (static_cast<std::uint64_t>(info.st_size) > scratch_copy_limit) return std::optional<ScratchCopy>{};

    auto folder = create_scratch_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    std::string copy_path = folder->path() + "/media." + extension;
    base::UniqueFd out(::open(copy_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return std::unexpected(base::OsError::last_os());

    // Copied from the descriptor's start; a file that grows past the limit
    // while it is copied is given up.
    std::uint64_t copied = 0;
    off_t offset = 0;
    while (copied <= scratch_copy_limit) {
        const std::uint64_t room = scratch_copy_limit + 1 - copied;
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(room, 1u << 30));
        const ssize_t done = ::copy_file_range(fd.get(), &offset, out.get(), nullptr, chunk, 0);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                const ssize_t sent = ::sendfile(out.get(), fd.get(), &offset, chunk);
                if (sent < 0) return std::unexpected(base::OsError::last_os());
                if (sent == 0) break;
                copied += static_cast<std::uint64_t>(sent);
                continue;
            }
            return std::unexpected(base::OsError::last_os());
        }
        if (done == 0) break;
        copied += static_cast<std::uint64_t>(done);
    }
    fd.reset();
    if (copied > scratch_copy_limit) return std::optional<ScratchCopy>{};
    return std::optional<ScratchCopy>(ScratchCopy{std::move(*folder), std::move(copy_path)});
}

} // namespace vorna::content
