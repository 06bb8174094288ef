#include "platform/model_install/model_download.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "core/digest/sha256.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/thumbnails/ensure_folder.h"
#include "platform/core_os/safe_delete.h"
#include "platform/engine_worker/model_files.h"

namespace vorna::platform {

namespace fs = std::filesystem;

namespace {

using Kind = DownloadError::Kind;

constexpr std::size_t hash_block_size = 1024 * 1024;

std::unexpected<DownloadError> download_message(base::OsError error) {
    return std::unexpected(DownloadError::failure(std::move(error)));
}
std::unexpected<base::OsError> text_failure(core::TextId row) {
    return std::unexpected(core::text_error(base::ErrorKind::Other, row));
}
std::unexpected<base::OsError> last_os_failure() { return std::unexpected(base::OsError::last_os()); }

bool has_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file being downloaded into during one attempt, and a SHA-256 state
// holding exactly its first `offset` bytes.
struct DownloadFile {
    std::string name;
    base::UniqueFd fd;
    std::uint64_t offset = 0;
    core::Sha256 hash;
    // A partial file already complete: the digest its bytes were found to have.
    std::optional<std::string> complete_digest;
};

// New, write-only, never through a link, 0600. The lock keeps a second
// download of this name away; not getting it is no reason to stop.
std::expected<base::UniqueFd, base::OsError> create_download_file(int folder, const std::string& name) {
    if (has_nul(name)) return text_failure(core::text::download_nul_in_name);
    if (auto plain = check_name_has_no_path(name); !plain) return std::unexpected(plain.error());
    base::UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return last_os_failure();
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
    return fd;
}

// Name, ".", process id, "-", nanoseconds since the epoch, ".part": never resumed.
std::expected<DownloadFile, base::OsError> create_unique_download_file(int folder, const core::ModelFile& file) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    std::string name = file.name + "." + std::to_string(::getpid()) + "-" + std::to_string(nanoseconds) + ".part";
    auto fd = create_download_file(folder, name);
    if (!fd) return std::unexpected(fd.error());
    return DownloadFile{.name = std::move(name), .fd = std::move(*fd)};
}

// Only the file this descriptor holds goes; every error is ignored.
void remove_download_file(int folder, int fd, const std::string& name) {
    if (has_nul(name)) return;
    struct stat opened{};
    struct stat named{};
    if (::fstat(fd, &opened) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(named.st_mode) || !same_file(opened, named)) return;
    (void)::unlinkat(folder, name.c_str(), 0);
}

// One rename inside the folder; an existing final file is replaced in one step.
std::expected<void, base::OsError> place_download_file(int folder, int fd, const std::string& name,
                                                     const std::string& final_name) {
    if (has_nul(name) || has_nul(final_name)) return text_failure(core::text::download_nul_in_name);
    struct stat opened{};
    struct stat named{};
    if (::fstat(fd, &opened) != 0 || ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || !same_file(opened, named))
        return text_failure(core::text::download_file_replaced);
    if (::renameat(folder, name.c_str(), folder, final_name.c_str()) != 0) return last_os_failure();
    return {};
}

bool model_folder_unchanged(const fs::path& path, int folder) {
    struct stat opened{};
    struct stat named{};
    if (::fstat(folder, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
    return !S_ISLNK(named.st_mode) && same_file(opened, named);
}

// A partial file with some but not all bytes is worth resuming later.
bool keep_partial_download(const std::string& name, const std::string& partial, int fd, std::uint64_t expected) {
    if (name != partial) return false;
    struct stat status{};
    if (::fstat(fd, &status) != 0) return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    return size > 0 && size < expected;
}

// Feeds the whole file into the state and leaves it positioned after what
// was read; the byte count, or none on a read or positioning error.
std::optional<std::uint64_t> hash_from_start(int fd, core::Sha256& hash) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<std::byte> block(hash_block_size);
    std::uint64_t count = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hash.update(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)));
        count += static_cast<std::uint64_t>(got);
    }
    if (::lseek(fd, static_cast<off_t>(count), SEEK_SET) != static_cast<off_t>(count)) return std::nullopt;
    return count;
}

// The partial file when it can be used: resumed, complete, or fresh;
// otherwise a one-off file. An error only when neither can be had.
std::expected<DownloadFile, base::OsError> choose_download_file(int folder, const core::ModelFile& file) {
    const std::string partial = file.name + std::string(partial_suffix);
    if (has_nul(partial) || !check_name_has_no_path(partial)) return create_unique_download_file(folder, file);
    const auto fresh_partial = [&]() -> std::expected<DownloadFile, base::OsError> {
        auto created = create_download_file(folder, partial);
        if (!created) return create_unique_download_file(folder, file);
        return DownloadFile{.name = partial, .fd = std::move(*created)};
    };

    base::UniqueFd fd(::openat(folder, partial.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? fresh_partial() : create_unique_download_file(folder, file);
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        return create_unique_download_file(folder, file);
    // Held by another download, here or in another process: that one owns it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return create_unique_download_file(folder, file);
    if (::fstat(fd.get(), &status) != 0) return last_os_failure();

    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > 0 && size <= file.size) {
        DownloadFile kept{.name = partial, .fd = std::move(fd), .offset = size};
        if (hash_from_start(kept.fd.get(), kept.hash) == size) {
            if (size < file.size) return kept;
            std::string digest = kept.hash.finish_hex();
            if (digest == file.sha256) {
                kept.complete_digest = std::move(digest);
                return kept;
            }
        }
        fd = std::move(kept.fd);
    }
    remove_download_file(folder, fd.get(), partial);
    fd.reset();
    return fresh_partial();
}

// The model folder made if missing and checked to be a real folder; then
// opened, and the open folder is the one that was checked.
std::expected<base::UniqueFd, base::OsError> open_model_folder(const fs::path& folder) {
    if (folder.has_parent_path()) {
        if (auto made = core::ensure_folder(folder.parent_path().string()); !made)
            return std::unexpected(made.error());
    }
    struct stat status{};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT) return last_os_failure();
    } else if (!S_ISDIR(status.st_mode)) {
        return text_failure(core::text::model_folder_not_real);
    }
    if (auto made = core::ensure_folder(folder.string()); !made) return std::unexpected(made.error());

    if (::lstat(folder.c_str(), &status) != 0) return last_os_failure();
    if (!S_ISDIR(status.st_mode)) return text_failure(core::text::model_folder_not_real);
    base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return last_os_failure();
    struct stat opened{};
    if (::fstat(fd.get(), &opened) != 0) return last_os_failure();
    if (!same_file(status, opened)) return text_failure(core::text::model_folder_swapped);
    return fd;
}

} // namespace

std::expected<fs::path, DownloadError> download_model_file(const ModelFileDownload& download) {
    const core::ModelFile& file = download.file;
    const fs::path final_path = download.folder / file.name;
    if (model_file_verified(download.folder, file)) return final_path;

    auto opened = open_model_folder(download.folder);
    if (!opened) return download_message(std::move(opened.error()));
    const int folder = opened->get();
    const std::string partial = file.name + std::string(partial_suffix);
    const std::atomic<bool> never{false};
    const std::atomic<bool>& cancel = download.cancel != nullptr ? *download.cancel : never;

    DownloadError last_error =
        DownloadError::failure(core::text_error(base::ErrorKind::Other, core::text::download_address_missing));
    for (const std::string& source : download.sources) {
        if (cancel.load()) return std::unexpected(DownloadError{.kind = Kind::Cancelled});
        auto chosen = choose_download_file(folder, file);
        if (!chosen) return download_message(std::move(chosen.error()));
        DownloadFile& target = *chosen;
        const int fd = target.fd.get();

        std::expected<std::string, DownloadError> digest;
        if (target.complete_digest) {
            digest = *target.complete_digest;
        } else {
            digest = run_curl_download_with(download.curl, CurlDownload{.url = source + file.name,
                                                                        .output = fd,
                                                                        .expected_size = file.size,
                                                                        .resume_offset = target.offset,
                                                                        .hash = &target.hash,
                                                                        .cancel = &cancel,
                                                                        .progress = download.progress});
        }
        if (!digest) {
            const DownloadError& error = digest.error();
            if (error.kind != Kind::Message) {
                if (!keep_partial_download(target.name, partial, fd, file.size))
                    remove_download_file(folder, fd, target.name);
                return std::unexpected(error);
            }
            // A refused resume would refuse again: the next source starts over.
            if ((error.reason && error.reason->text_row == core::text::download_no_resume) ||
                !keep_partial_download(target.name, partial, fd, file.size))
                remove_download_file(folder, fd, target.name);
            last_error = error;
            continue;
        }
        if (*digest != file.sha256) {
            remove_download_file(folder, fd, target.name);
            last_error = DownloadError::failure(core::text_error(base::ErrorKind::InvalidData, core::text::download_integrity_failed));
            continue;
        }
        if (auto placed = place_download_file(folder, fd, target.name, file.name); !placed) {
            remove_download_file(folder, fd, target.name);
            return download_message(std::move(placed.error()));
        }
        if (!model_folder_unchanged(download.folder, folder))
            return download_message(core::text_error(base::ErrorKind::Other, core::text::model_folder_moved));
        return final_path;
    }
    return std::unexpected(std::move(last_error));
}

} // namespace vorna::platform
