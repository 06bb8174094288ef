#include "core/fs/replace_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/fs/write_all.h"

namespace vorna::core {

namespace {

constexpr int max_temporary_attempts = 100;
std::atomic<std::uint64_t> temporary_counter{0};

// The path's last component, as a temporary's name may carry it.
std::string temporary_stem(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name)) return "data";
    return name;
}

std::filesystem::path beside(const std::filesystem::path& path, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(path.native()).parent_path();
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

} // namespace

FsResult<void> replace_file_via_temporary(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
    const std::string prefix = "." + temporary_stem(path) + "." + std::to_string(::getpid()) + ".";
    std::filesystem::path temporary;
    base::UniqueFd fd;
    for (int attempt = 0; !fd.valid(); ++attempt) {
        temporary = beside(path, prefix + std::to_string(temporary_counter.fetch_add(1)) + ".tmp");
        fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd.valid() && (errno != EEXIST || attempt + 1 >= max_temporary_attempts)) return std::unexpected(FsError::last_os());
    }
    FsResult<void> done = write_all(fd.get(), bytes);
    while (done && flush == Flush::yes && ::fsync(fd.get()) != 0) {
        if (errno != EINTR) done = std::unexpected(FsError::last_os());
    }
    if (done && ::close(fd.release()) != 0) done = std::unexpected(FsError::last_os());
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) done = std::unexpected(FsError::last_os());
    // A half-written temporary is useless and would sit beside the file for good.
    if (!done) ::unlink(temporary.c_str());
    return done;
}

} // namespace vorna::core
