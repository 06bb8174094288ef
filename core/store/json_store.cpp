#include "core/store/json_store.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "core/fs/bounded_read.h"
#include "base/utf8.h"

namespace vorna::core {
namespace {

constexpr std::string_view nul_in_file_name_text = "file name contained an unexpected NUL byte";
constexpr std::string_view write_zero_text = "failed to write whole buffer";
constexpr int max_temporary_attempts = 100;

std::atomic<std::uint64_t> temporary_counter{0};

std::unexpected<StoreError> os_failure(int code) { return std::unexpected(StoreError::os(code)); }
std::unexpected<StoreError> failure(ErrorKind kind, std::string_view message) {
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
    if (!place) return failure(ErrorKind::Other, no_store_folder_text);
    if (has_nul(path)) return failure(ErrorKind::InvalidInput, nul_in_file_name_text);
    if (!place->folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(place->folder, error);
        if (error) return os_failure(error.value());
    }
    return *place;
}

} // namespace

StoreError json_store_error(const json::JsonError& error) {
    return StoreError::with_message(ErrorKind::Other, error.text());
}

std::expected<void, StoreError> make_store_folder(const std::filesystem::path& path) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    return {};
}

std::expected<std::optional<std::string>, StoreError> read_store_text(const std::filesystem::path& path) {
    if (has_nul(path)) return failure(ErrorKind::InvalidInput, nul_in_file_name_text);
    // A store may be a link (to a file kept elsewhere), but only a regular
    // file of sane size is read: a FIFO or device there must not hang us.
    auto text = read_regular_file(path.native(), max_store_file_size, FinalLink::follow);
    if (text) return std::optional<std::string>(std::move(*text));
    if (text.error().code == ENOENT) return std::optional<std::string>();
    if (text.error().code != 0) return os_failure(text.error().code);
    return failure(text.error().kind == ErrorKind::InvalidInput ? ErrorKind::InvalidInput : ErrorKind::Other,
                   text.error().message);
}

std::expected<void, StoreError> write_store_text(const std::filesystem::path& path, std::string_view text) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    // A temporary of its own for every write, created exclusively: two writes
    // at once never share one, and nothing already there (a file linked in by
    // another program, a symbolic link) is ever opened and written through.
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = beside(*place, "." + place->name + "." + std::to_string(::getpid()) + "." +
                                       std::to_string(temporary_counter.fetch_add(1)) + ".tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && (errno != EEXIST || attempt + 1 >= max_temporary_attempts)) return os_failure(errno);
    }
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            int code = errno;
            ::close(fd);
            // A half-written temporary is useless and would sit beside the store for good.
            ::unlink(temporary.c_str());
            if (put == 0) return failure(ErrorKind::WriteZero, write_zero_text);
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

// Threads of one process wait here for each other: the advisory lock would
// keep them apart too, but only by polling.
struct JsonFileLock::ThreadLock {
    std::mutex mutex;
    std::condition_variable freed;
    bool taken = false;

    bool take_before(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        if (!freed.wait_until(lock, deadline, [&] { return !taken; })) return false;
        taken = true;
        return true;
    }
    void give_back() {
        {
            std::lock_guard lock(mutex);
            taken = false;
        }
        freed.notify_one();
    }
};

namespace {

// The in-process lock of a lock file, made on first use and kept while used.
std::shared_ptr<JsonFileLock::ThreadLock> thread_lock_of(const std::filesystem::path& lock_path) {
    static std::mutex registry_mutex;
    static std::map<std::string, std::weak_ptr<JsonFileLock::ThreadLock>> registry;
    std::error_code error;
    auto absolute = std::filesystem::absolute(lock_path, error);
    const std::string key = (error ? lock_path : absolute).lexically_normal().native();
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = registry[key];
    auto shared = slot.lock();
    if (!shared) {
        shared = std::make_shared<JsonFileLock::ThreadLock>();
        slot = shared;
    }
    return shared;
}

} // namespace

JsonFileLock& JsonFileLock::operator=(JsonFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        threads_ = std::move(other.threads_);
    }
    return *this;
}

void JsonFileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN); // closing frees the lock anyway
        ::close(fd_);
        fd_ = -1;
    }
    if (threads_) std::exchange(threads_, nullptr)->give_back();
}

std::expected<JsonFileLock, StoreError> lock_json_file(const std::filesystem::path& path) {
    return lock_json_file_within(path, store_lock_limit);
}

std::expected<JsonFileLock, StoreError> lock_json_file_within(const std::filesystem::path& path,
                                                              std::chrono::nanoseconds limit) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
    auto lock_path = beside(*place, "." + place->name + ".lock");
    auto threads = thread_lock_of(lock_path);
    if (!threads->take_before(deadline)) return failure(ErrorKind::Other, store_busy_text);
    // O_NOFOLLOW: a link planted at the lock's name must not make us create a file elsewhere.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        int code = errno;
        threads->give_back();
        return os_failure(code);
    }
    JsonFileLock guard(fd, std::move(threads));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return os_failure(errno); // the guard lets go of both
        if (std::chrono::steady_clock::now() > deadline) return failure(ErrorKind::Other, store_busy_text);
        std::this_thread::sleep_for(store_lock_retry);
    }
    return guard;
}

} // namespace vorna::core
