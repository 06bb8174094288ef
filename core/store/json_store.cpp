#include "core/store/json_store.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "core/fs/bounded_read.h"
#include "core/fs/replace_file.h"
#include "base/utf8.h"

namespace vorna::core {
namespace {

std::unexpected<StoreError> os_failure(int code) { return std::unexpected(StoreError::os(code)); }
std::unexpected<StoreError> failure(ErrorKind kind, TextId row) {
    return std::unexpected(text_error(kind, row));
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
    if (!place) return failure(ErrorKind::Other, text::store_folder_missing);
    if (has_nul(path)) return failure(ErrorKind::InvalidInput, text::path_has_nul);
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
    if (has_nul(path)) return failure(ErrorKind::InvalidInput, text::path_has_nul);
    // A store may be a link (to a file kept elsewhere), but only a regular
    // file of sane size is read: a FIFO or device there must not hang us.
    auto text = read_regular_file(path.native(), max_store_file_size, FinalLink::follow);
    if (text) return std::optional<std::string>(std::move(*text));
    if (text.error().code == ENOENT) return std::optional<std::string>();
    if (text.error().code != 0) return os_failure(text.error().code);
    StoreError error = text.error();
    if (error.kind != ErrorKind::InvalidInput) error.kind = ErrorKind::Other;
    return std::unexpected(std::move(error));
}

std::expected<void, StoreError> write_store_text(const std::filesystem::path& path, std::string_view text) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    // A temporary of its own for every write: two writes at once never share
    // one, and nothing already there is ever opened and written through.
    return replace_file_via_temporary(path, text, Flush::yes);
}

namespace {

// Waiting for a lock in the kernel's queue, bounded by a deadline. The kernel
// offers no lock call with a time limit, so a timer cuts the blocking call
// short: it signals only the thread that waits (never another thread), with a
// real-time signal nothing else in the program uses, whose handler does
// nothing and is installed without SA_RESTART so that the call returns EINTR.
int deadline_signal() { return SIGRTMIN + 6; }

void on_deadline_signal(int) {}

int install_deadline_handler() {
    static const int installed = [] {
        struct sigaction action{};
        action.sa_handler = on_deadline_signal;
        ::sigemptyset(&action.sa_mask);
        return ::sigaction(deadline_signal(), &action, nullptr) == 0 ? 0 : errno;
    }();
    return installed;
}

// After the deadline the timer fires again at this interval, so a signal that
// came just before the thread entered the blocking call is not the last one.
constexpr std::chrono::milliseconds deadline_repeat{5};

class LockDeadline {
public:
    explicit LockDeadline(std::chrono::steady_clock::time_point at) : at_(at) {}
    LockDeadline(const LockDeadline&) = delete;
    LockDeadline& operator=(const LockDeadline&) = delete;
    ~LockDeadline() {
        if (!armed_) return;
        // A signal still pending is handled on the way back from this call,
        // while it is unblocked, so none reaches the caller's later calls.
        ::timer_delete(timer_);
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }

    // The time limit counts as passed only once it is exceeded.
    bool passed() const { return std::chrono::steady_clock::now() > at_; }

    // Sets the timer for this thread (once): 0, or the error that kept it from being set.
    int arm() {
        if (armed_) return 0;
        if (int code = install_deadline_handler(); code != 0) return code;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = deadline_signal();
        event._sigev_un._tid = ::gettid();
        // The steady clock is CLOCK_MONOTONIC.
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return errno;
        const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(at_.time_since_epoch());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
        itimerspec when{};
        when.it_value = timespec{.tv_sec = static_cast<time_t>(seconds.count()),
                                 .tv_nsec = static_cast<long>((since_epoch - seconds).count())};
        when.it_interval = timespec{
            .tv_sec = 0, .tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_repeat).count()};
        sigset_t deadline_only;
        ::sigemptyset(&deadline_only);
        ::sigaddset(&deadline_only, deadline_signal());
        // A thread that blocks the signal would never be woken.
        ::pthread_sigmask(SIG_UNBLOCK, &deadline_only, &previous_mask_);
        armed_ = true;
        if (::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0) return errno;
        return 0;
    }

private:
    std::chrono::steady_clock::time_point at_;
    bool armed_ = false;
    timer_t timer_{};
    sigset_t previous_mask_{};
};

// The two locks of a lock file: the store's lock (flock, whole file) and the
// turn (an open-file-description lock on its first byte, which flock locks
// never conflict with). Both belong to the open file, so they keep threads
// of one process apart as well as processes.
enum class LockOf { store, turn };

// One attempt: 0 when taken, EWOULDBLOCK when another holder has it, else the error.
int try_lock(int fd, LockOf which, bool wait) {
    if (which == LockOf::store) return ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0 ? 0 : errno;
    struct flock first_byte{};
    first_byte.l_type = F_WRLCK;
    first_byte.l_whence = SEEK_SET;
    first_byte.l_len = 1;
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &first_byte) == 0) return 0;
    return errno == EACCES ? EWOULDBLOCK : errno; // either means held
}

void give_back_turn(int fd) {
    struct flock first_byte{};
    first_byte.l_type = F_UNLCK;
    first_byte.l_whence = SEEK_SET;
    first_byte.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &first_byte); // closing the file frees it in any case
}

// Takes one lock, waiting in the kernel's queue until the deadline: 0 when
// taken, ETIMEDOUT when it was still held at the deadline, else the error.
int take_lock(int fd, LockOf which, LockDeadline& deadline) {
    int code = 0;
    while ((code = try_lock(fd, which, false)) == EINTR) {
    }
    while (code == EWOULDBLOCK || code == EINTR) {
        if (deadline.passed()) return ETIMEDOUT;
        if (int failed = deadline.arm(); failed != 0) return failed;
        code = try_lock(fd, which, true);
    }
    return code;
}

} // namespace

JsonFileLock& JsonFileLock::operator=(JsonFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void JsonFileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN); // closing frees the lock anyway
        ::close(fd_);
        fd_ = -1;
    }
}

std::expected<JsonFileLock, StoreError> lock_json_file(const std::filesystem::path& path) {
    return lock_json_file_within(path, store_lock_limit);
}

std::expected<JsonFileLock, StoreError> lock_json_file_within(const std::filesystem::path& path,
                                                              std::chrono::nanoseconds limit) {
    auto place = prepare_folder(path);
    if (!place) return std::unexpected(std::move(place.error()));
    LockDeadline deadline(std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit));
    auto lock_path = beside(*place, "." + place->name + ".lock");
    // O_NOFOLLOW: a link planted at the lock's name must not make us create a file elsewhere.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return os_failure(errno);
    JsonFileLock guard(fd);
    // The kernel wakes every waiter when a lock is let go and grants it to
    // whoever asks first, which is the holder itself when it saves in a loop.
    // So the store's lock is taken only by the holder of the turn, and the
    // turn is held from arrival until the store's lock is taken: a waiter
    // holds the turn, and a holder that lets go and comes back queues for
    // the turn behind it.
    int code = take_lock(fd, LockOf::turn, deadline);
    if (code == 0) code = take_lock(fd, LockOf::store, deadline);
    if (code == ETIMEDOUT) return failure(ErrorKind::Other, text::store_busy);
    if (code != 0) return os_failure(code); // the guard closes the file, which frees the turn
    give_back_turn(fd);
    return guard;
}

} // namespace vorna::core
