#include "content/index/index_location.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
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

// Files the open connection may already hold are looked at through path-only
// descriptors: closing an ordinary descriptor of a file drops every record
// lock this process holds on it, the connection's included, and another
// program could then take the database for unused and delete its log.
// A path-only descriptor without following links names the link itself when
// there is one, so the type test below sees it.
struct PathOnly {
    UniqueFd fd;
    struct stat st {};
};
std::expected<std::optional<PathOnly>, OsError> open_path_only(const std::string& path) {
    PathOnly found{UniqueFd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))};
    if (!found.fd) {
        if (errno == ENOENT) return std::nullopt;
        return std::unexpected(OsError::last_os());
    }
    if (::fstat(found.fd.get(), &found.st) != 0) return std::unexpected(OsError::last_os());
    if (S_ISLNK(found.st.st_mode)) return std::unexpected(OsError::os(ELOOP));
    return std::optional<PathOnly>(std::move(found));
}

// Changes the mode of the file a path-only descriptor names.
std::expected<void, OsError> chmod_path_only(const PathOnly& file, mode_t mode) {
    const std::string proc = "/proc/self/fd/" + std::to_string(file.fd.get());
    while (::chmod(proc.c_str(), mode) != 0) {
        if (errno != EINTR) return std::unexpected(OsError::last_os());
    }
    return {};
}

// The database file: created 0600 when missing, else checked to be a regular
// file and given mode 0600.
std::expected<void, OsError> prepare_database_file(const std::string& path) {
    for (;;) {
        auto existing = open_path_only(path);
        if (!existing) return std::unexpected(existing.error());
        if (*existing) {
            if (S_ISDIR((*existing)->st.st_mode)) return std::unexpected(OsError::os(EISDIR));
            if (!S_ISREG((*existing)->st.st_mode)) return std::unexpected(OsError::os(EINVAL));
            return chmod_path_only(**existing, 0600);
        }
        UniqueFd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (created) return fchmod_retrying(created.get(), 0600);
        if (errno != EEXIST) return std::unexpected(OsError::last_os());
        // Made by someone else meanwhile: look again.
    }
}

// A side file that is there must be a regular file; it gets mode 0600.
std::expected<void, OsError> check_side_file(const std::string& path) {
    auto existing = open_path_only(path);
    if (!existing) return std::unexpected(existing.error());
    if (!*existing) return {};
    if (!S_ISREG((*existing)->st.st_mode)) {
        return std::unexpected(OsError::with_message(base::ErrorKind::InvalidInput, side_file_refused));
    }
    return chmod_path_only(**existing, 0600);
}

}  // namespace

std::string scratch_base(std::string_view fallback) { return std::string(fallback); }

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
    if (auto prepared = prepare_database_file(database); !prepared) return std::unexpected(prepared.error());
    for (const std::string& side : index_side_files(database)) {
        if (auto checked = check_side_file(side); !checked) return std::unexpected(checked.error());
    }
    return database;
}

}  // namespace vorna::content
