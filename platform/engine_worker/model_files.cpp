#include "platform/engine_worker/model_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "core/digest/sha256.h"
#include "platform/app_env/private_folders.h"

namespace vorna::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t block_size = 1024 * 1024;

struct VerifiedEntry {
    fs::path path;
    std::string sha256; // the digest the file was found to have
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};

struct VerifiedModelCache {
    std::mutex mutex;
    std::vector<VerifiedEntry> entries;
};

VerifiedModelCache& verified_cache() {
    static VerifiedModelCache cache;
    return cache;
}

std::atomic<std::uint64_t> hashes_done{0};

std::optional<struct stat> status_of(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool same_time(const VerifiedEntry& entry, const struct stat& status) {
    return entry.size == static_cast<std::uint64_t>(status.st_size) && entry.seconds == status.st_mtim.tv_sec &&
           entry.nanoseconds == static_cast<std::uint32_t>(status.st_mtim.tv_nsec);
}

// Reads the whole descriptor into the digest; false on a read error.
bool hash_all(int fd, core::Sha256& digest) {
    std::vector<std::byte> block(block_size);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        digest.update(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)));
    }
}

bool write_all(int fd, const std::byte* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }
std::unexpected<std::string> os_failure() { return std::unexpected(base::OsError::last_os().display_text()); }

} // namespace

fs::path model_folder(const fs::path& models_root) { return models_root / core::model_folder_name; }

bool model_file_present(const fs::path& folder, const core::ModelFile& file) {
    const auto folder_status = status_of(folder);
    if (!folder_status || !S_ISDIR(folder_status->st_mode)) return false;
    const fs::path path = folder / file.name;
    const auto file_status = status_of(path);
    if (!file_status || !S_ISREG(file_status->st_mode)) return false;
    const auto again = status_of(path);
    return again && S_ISREG(again->st_mode) && static_cast<std::uint64_t>(again->st_size) == file.size;
}

bool model_file_verified(const fs::path& folder, const core::ModelFile& file) {
    if (!model_file_present(folder, file)) return false;
    const fs::path path = folder / file.name;
    const auto status = status_of(path);
    if (!status) return false;
    VerifiedModelCache& cache = verified_cache();
    {
        std::lock_guard lock(cache.mutex);
        for (const VerifiedEntry& entry : cache.entries) {
            // A verdict answers only for the digest it was checked against.
            if (entry.path == path && entry.sha256 == file.sha256 && same_time(entry, *status)) return true;
        }
    }
    // Hashed without the lock: two threads checking one file both hash it.
    const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return false;
    core::Sha256 digest;
    hashes_done.fetch_add(1, std::memory_order_relaxed);
    if (!hash_all(fd.get(), digest) || digest.finish_hex() != file.sha256) return false;
    std::lock_guard lock(cache.mutex);
    cache.entries.push_back({path, file.sha256, static_cast<std::uint64_t>(status->st_size), status->st_mtim.tv_sec,
                             static_cast<std::uint32_t>(status->st_mtim.tv_nsec)});
    return true;
}

void forget_verified_model(const fs::path& path) {
    VerifiedModelCache& cache = verified_cache();
    std::lock_guard lock(cache.mutex);
    std::erase_if(cache.entries, [&](const VerifiedEntry& entry) { return entry.path == path; });
}

std::uint64_t model_hashes_done() { return hashes_done.load(std::memory_order_relaxed); }

ModelAvailability model_availability(const fs::path& models_root, const core::ModelTable& table, bool full) {
    const fs::path folder = model_folder(models_root);
    const auto passes = [&](const core::ModelFile& file) {
        return full ? model_file_verified(folder, file) : model_file_present(folder, file);
    };
    ModelAvailability availability;
    for (const core::ModelFile& file : core::optional_model_files(table)) {
        if (!passes(file)) availability.bytes += file.size;
    }
    if (!passes(table.text_model())) {
        availability.bytes += table.text_model().size;
        availability.code = 5;
    } else if (availability.bytes > 0) {
        availability.code = passes(table.media_projector()) ? 4 : 3;
    } else {
        availability.code = 2;
    }
    return availability;
}

std::uint64_t partial_download_size(const fs::path& folder, const core::ModelFile& file) {
    const auto status = status_of(folder / (file.name + ".partial"));
    if (!status || !S_ISREG(status->st_mode) || static_cast<std::uint64_t>(status->st_size) >= file.size) return 0;
    return static_cast<std::uint64_t>(status->st_size);
}

std::expected<fs::path, std::string> create_model_snapshot_dir() {
    auto temp = user_temp_folder();
    if (!temp) return std::unexpected(temp.error().error.display_text());
    auto folder = make_unique_private_folder(*temp, "model-copies");
    if (!folder) return std::unexpected(folder.error().error.display_text());
    return *folder;
}

std::expected<fs::path, std::string> snapshot_model_file(const fs::path& source, const fs::path& snapshot_folder,
                                                         const core::ModelFile& file) {
    struct stat before {};
    if (::lstat(source.c_str(), &before) != 0) return os_failure();
    if (!S_ISREG(before.st_mode)) return failure(model_text::not_regular);
    const base::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in) return os_failure();
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0) return os_failure();
    if (static_cast<std::uint64_t>(opened.st_size) != file.size || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino)
        return failure(model_text::size_changed);

    const fs::path copy = snapshot_folder / file.name;
    base::UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out) return os_failure();
    core::Sha256 digest;
    std::vector<std::byte> block(block_size);
    std::uint64_t copied = 0;
    // Stops once more than the expected bytes came: a file that grows is
    // not read to its new end.
    while (copied <= file.size) {
        const ssize_t got = ::read(in.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return os_failure();
        if (got == 0) break;
        digest.update(std::span<const std::byte>(block.data(), static_cast<std::size_t>(got)));
        if (!write_all(out.get(), block.data(), static_cast<std::size_t>(got))) return os_failure();
        copied += static_cast<std::uint64_t>(got);
    }
    if (copied == file.size && digest.finish_hex() == file.sha256) return copy;
    out.reset();
    std::error_code ignored;
    fs::remove(copy, ignored);
    return failure(model_text::integrity);
}

std::expected<ModelSnapshot, std::string> ModelSnapshot::create() {
    auto folder = create_model_snapshot_dir();
    if (!folder) return std::unexpected(folder.error());
    return ModelSnapshot(std::move(*folder));
}

ModelSnapshot::~ModelSnapshot() {
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::expected<fs::path, std::string> ModelSnapshot::copy(const fs::path& source, const core::ModelFile& file) const {
    auto copied = snapshot_model_file(source, folder_, file);
    if (!copied) forget_verified_model(source);
    return copied;
}

} // namespace vorna::platform
