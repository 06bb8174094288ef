// Every large download goes through the system's curl: its output streams
// into a file the caller opened, under a fixed size, hashed as it is written,
// with progress and a cancel flag. Each running curl is listed, so that the
// program kills them all when it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "core/digest/sha256.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

struct DownloadError {
    enum class Kind : std::uint8_t {
        Cancelled,  // the cancel flag was seen
        ToolFailed, // no usable curl, or it could not be started
        Message,    // anything else, with the text to show
    };
    Kind kind = Kind::Message;
    std::string message; // as logs show it
    // The message as a failure the window says in its language; curl's own
    // words stay as they are.
    std::optional<base::OsError> reason;
    // The reason says what the message says (its Korean form is the message).
    bool operator==(const DownloadError& other) const { return kind == other.kind && message == other.message; }
    static DownloadError failure(base::OsError error);
};

using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct CurlDownload {
    std::string url;
    int output = -1;                // open for writing where the new bytes belong; never closed here
    std::uint64_t expected_size = 0; // the limit, and the exact length of the finished file
    std::uint64_t resume_offset = 0; // bytes already in the file; 0 for a fresh download
    core::Sha256* hash = nullptr;    // has absorbed the first resume_offset bytes
    const std::atomic<bool>* cancel = nullptr;
    DownloadProgress progress;       // (bytes so far including the resumed ones, expected size)
};

// A running curl: the runner and the shutdown path take the mutex before
// they wait for or kill it, so never both at once.
struct DownloadChild {
    explicit DownloadChild(ChildProcess started) : process(std::move(started)) {}
    std::mutex mutex;
    ChildProcess process;
};
using DownloadHandle = std::shared_ptr<DownloadChild>;

// Where curl is looked for, in order; the search path never is.
inline constexpr std::string_view curl_candidates[] = {"/usr/bin/curl", "/bin/curl"};

// The lower-case hex SHA-256 of the whole file, prefix included. Blocks
// until the download ends.
std::expected<std::string, DownloadError> run_curl_download(const CurlDownload& download);
// The same with other places to look for curl (tests name missing ones).
std::expected<std::string, DownloadError> run_curl_download_with(std::span<const std::string_view> candidates,
                                                                 const CurlDownload& download);

// SIGKILL, standard input closed, reaped; errors are ignored.
void kill_and_reap_download(const DownloadHandle& handle);
// Drops the registry's entries of this handle.
void unregister_download(const DownloadHandle& handle);
// At exit: takes every registered curl out of the registry, then kills and
// reaps each one.
void stop_all_downloads();
// How many curl children are registered now.
std::size_t running_download_count();

} // namespace vorna::platform
