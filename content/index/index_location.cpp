#include "content/index/index_location.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/unique_fd.h"

namespace vorna::content {

namespace {

using base::OsError;
using base::UniqueFd;

std::expected<void, OsError> fchmod_retrying(int fd, mode_t mode) {
    while (::fchmod(fd, mode) != 0) {
        if (errno != EINTR) return std::unexpected(OsError::last_os());
    }
    return {};
}

// A side file that is there must be a regular file; it gets mode 0600.
std::expected<void, OsError> check_side_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return {};
        return std::unexpected(OsError::last_os());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(OsError::last_os());
    if (!S_ISREG(st.st_mode)) return std::unexpected(OsError::with_message(base::ErrorKind::InvalidInput, side_file_refused));
    return fchmod_retrying(fd.get(), 0600);
}

}  // namespace

std::array<std::string, 3> index_side_files(std::string_view database_path) {
    const std::string db(database_path);
    return {db + "-wal", db + "-shm", db + "-journal"};
}

std::expected<std::string, base::OsError> content_index_path(const std::string& base_folder) {
    std::error_code ec;
    std::filesystem::create_directories(base_folder, ec);
    if (ec) return std::unexpected(OsError::os(ec.value()));

    const std::string folder = base_folder + "/content-index";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(OsError::last_os());
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return std::unexpected(OsError::last_os());
    if (auto tightened = fchmod_retrying(dir.get(), 0700); !tightened) return std::unexpected(tightened.error());

    const std::string database = folder + "/index.sqlite3";
    {
        UniqueFd file(::open(database.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) return std::unexpected(OsError::last_os());
        if (auto tightened = fchmod_retrying(file.get(), 0600); !tightened) return std::unexpected(tightened.error());
    }
    for (const std::string& side : index_side_files(database)) {
        if (auto checked = check_side_file(side); !checked) return std::unexpected(checked.error());
    }
    return database;
}

}  // namespace vorna::content
