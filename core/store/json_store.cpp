#include "core/store/json_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "base/utf8.h"

namespace vorna::core {
namespace {

constexpr std::string_view nul_in_file_name_text = "file name contained an unexpected NUL byte";
constexpr std::string_view write_zero_text = "failed to write whole buffer";

std::unexpected<StoreError> os_failure(int code) { return std::unexpected(StoreError::os(code)); }
std::unexpected<StoreError> failure(StoreErrorKind kind, std::string_view message) {
    return std::unexpected(StoreError::with_message(kind, message));
}

// The store's folder and file name, found from the text of its path.
struct StorePlace {
    std::string folder; // empty: the current folder
    std::string name;   // "data" when the path has no usable final name
};

std::optional<StorePlace> place_of(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text.empty() || text == "/") return std::nullopt;
    StorePlace place;
    auto slash = text.rfind('/');
    if (slash == std::string::npos) {
        place.name = text;
    } else {
        place.folder = slash == 0 ? "/" : text.substr(0, slash);
        place.name = text.substr(slash + 1);
    }
    if (place.name == "." || place.name == ".." || !base::is_valid_utf8(place.name)) place.name = "data";
    return place;
}

std::filesystem::path beside(const StorePlace& place, const std::string& name) {
    return place.folder.empty() ? std::filesystem::path(name) : std::filesystem::path(place.folder) / name;
}

bool has_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

std::expected<StorePlace, StoreError> prepare_folder(const std::filesystem::path& path) {
    auto place = place_of(path);
    if (!place) return failure(StoreErrorKind::other, no_store_folder_text);
    if (has_nul(path)) return failure(StoreErrorKind::invalid_input, nul_in_file_name_text);
    if (!place->folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(place->folder, error);
        if (error) return os_failure(error.value());
    }
    return *place;
}

} // namespace

StoreError json_store_error(const json::JsonError& error) {
    return StoreError::with_message(StoreErrorKind::other, error.text());
}

std::expected<void, StoreError> make_store_folder(const std::filesystem::path& path) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    return {};
}

std::expected<std::optional<std::string>, StoreError> read_store_text(const std::filesystem::path& path) {
    if (has_nul(path)) return failure(StoreErrorKind::invalid_input, nul_in_file_name_text);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return os_failure(errno);
    }
    std::string text;
    char buffer[64 * 1024];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            return os_failure(code);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return std::optional<std::string>(std::move(text));
}

std::expected<void, StoreError> write_store_text(const std::filesystem::path& path, std::string_view text) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    auto temporary = beside(*place, "." + place->name + "." + std::to_string(::getpid()) + ".tmp");

    // O_NOFOLLOW: a link planted at the temporary name must not redirect the write.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return os_failure(errno);
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            int code = errno;
            ::close(fd);
            // A half-written temporary is useless and would sit beside the store for good.
            ::unlink(temporary.c_str());
            if (put == 0) return failure(StoreErrorKind::write_zero, write_zero_text);
            return os_failure(code);
        }
        written += static_cast<std::size_t>(put);
    }
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return os_failure(code);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return os_failure(code);
    }
    return {};
}

JsonFileLock& JsonFileLock::operator=(JsonFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void JsonFileLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN); // closing frees the lock anyway
    ::close(fd_);
    fd_ = -1;
}

std::expected<JsonFileLock, StoreError> lock_json_file(const std::filesystem::path& path) {
    return lock_json_file_within(path, store_lock_limit);
}

std::expected<JsonFileLock, StoreError> lock_json_file_within(const std::filesystem::path& path,
                                                              std::chrono::nanoseconds limit) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    auto lock_path = beside(*place, "." + place->name + ".lock");
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return os_failure(errno);
    JsonFileLock guard(fd);
    auto start = std::chrono::steady_clock::now();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return os_failure(errno); // the guard closes the file
        if (std::chrono::steady_clock::now() - start > limit) return failure(StoreErrorKind::other, store_busy_text);
        std::this_thread::sleep_for(store_lock_retry);
    }
    return guard;
}

} // namespace vorna::core
