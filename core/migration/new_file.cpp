#include "core/migration/new_file.h"
#include "core/fs/write_all.h"
#include "core/text/text_ids.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/utf8.h"
#include "core/fs/fs_error.h"
#include "core/store/json_store.h"

namespace vorna::core {
namespace {

constexpr int max_temporary_attempts = 100;
std::atomic<std::uint64_t> temporary_counter{0};

std::unexpected<StoreError> os_failure(int code) { return std::unexpected(StoreError::os(code)); }

// The target's last component as a temporary name may carry it.
std::string name_for_temporary(const std::filesystem::path& path) {
    std::string name = path.filename().native();
    if (name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name)) return "data";
    return name;
}

bool has_final_name(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return !text.empty() && text != "/";
}

// Writes all of bytes, flushed to the disk; the descriptor is closed either way.
std::expected<void, StoreError> write_whole(int fd, std::string_view bytes) {
    FsResult<void> done = write_all(fd, bytes);
    if (done) done = fsync_retrying(fd);
    ::close(fd);
    return done;
}

// Removes ".{name}.{pid}.{n}.import.tmp" files whose process has ended: a
// run killed while it wrote leaves them, and no one else ever would.
void remove_dead_temporaries(const std::filesystem::path& parent, const std::string& name) {
    const std::string lead = "." + name + ".";
    const std::string tail = ".import.tmp";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent.empty() ? "." : parent, error)) {
        const std::string file = entry.path().filename().native();
        if (!file.starts_with(lead) || !file.ends_with(tail) || file.size() <= lead.size() + tail.size()) continue;
        const std::string middle = file.substr(lead.size(), file.size() - lead.size() - tail.size());
        const std::size_t dot = middle.find('.');
        if (dot == 0 || dot == std::string::npos) continue;
        const std::string pid_text = middle.substr(0, dot);
        if (pid_text.size() > 9 || !std::ranges::all_of(pid_text, [](char c) { return c >= '0' && c <= '9'; })) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink(entry.path().c_str());
    }
}

} // namespace

std::expected<NewFileOutcome, StoreError> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                                         const std::function<void()>& before_link) {
    // A bare name has no folder of its own: it would land wherever the
    // process happens to stand.
    if (path.parent_path().empty())
        return std::unexpected(text_error(ErrorKind::Other, text::store_folder_missing));
    struct stat there{};
    if (has_final_name(path)) remove_dead_temporaries(path.parent_path(), name_for_temporary(path));
    if (::lstat(path.c_str(), &there) == 0) return NewFileOutcome::already_there;
    if (!has_final_name(path)) return std::unexpected(text_error(ErrorKind::Other, text::store_folder_missing));
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return os_failure(error.value());
    }
    const std::string prefix = "." + name_for_temporary(path) + "." + std::to_string(::getpid()) + ".";
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = parent / (prefix + std::to_string(temporary_counter.fetch_add(1)) + ".import.tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && (errno != EEXIST || attempt + 1 >= max_temporary_attempts)) return os_failure(errno);
    }
    std::expected<NewFileOutcome, StoreError> outcome = NewFileOutcome::created;
    if (auto written = write_whole(fd, bytes); !written) {
        outcome = std::unexpected(std::move(written.error()));
    } else {
        if (before_link) before_link();
        if (::link(temporary.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) outcome = NewFileOutcome::already_there;
            else outcome = os_failure(errno);
        }
    }
    ::unlink(temporary.c_str());
    return outcome;
}

bool file_holds_exactly(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size();
    std::string read(same ? bytes.size() : 0, '\0');
    std::size_t done = 0;
    while (same && done < bytes.size()) {
        const ssize_t got = ::read(fd, read.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) same = false;
        else done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return same && read == bytes;
}

} // namespace vorna::core
