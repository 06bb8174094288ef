#include "platform/media/curl_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "core/fs/write_all.h"
#include "core/naming/white_space.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "platform/desktop/program_start.h"

namespace vorna::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t read_buffer_size = 1024 * 1024;
constexpr std::size_t kept_error_bytes = 64 * 1024;
constexpr auto quiet_interval = std::chrono::milliseconds(200);
constexpr int resume_refused_exit = 33;

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, DownloadHandle>> entries;
};

Registry& registry() {
    // Never destroyed: a download thread may still unregister while the process ends.
    static auto* instance = new Registry();
    return *instance;
}

// One read of curl's output, or the error that ended the reading.
struct Block {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> error;
};

// From the reader thread to the runner, without bound: the runner hashes and
// writes while the next block is read.
struct OutputChannel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Block> blocks;
    bool closed = false;
    bool receiver_gone = false;

    bool send(Block block) {
        std::lock_guard lock(mutex);
        if (receiver_gone) return false;
        blocks.push_back(std::move(block));
        ready.notify_one();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
        ready.notify_one();
    }
};

void read_output(base::UniqueFd pipe, std::shared_ptr<OutputChannel> channel) {
    std::vector<std::uint8_t> buffer(read_buffer_size);
    for (;;) {
        const ssize_t n = ::read(pipe.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0) {
            (void)channel->send(Block{.bytes = {}, .error = base::OsError::last_os().display_text()});
            break;
        }
        if (!channel->send(Block{.bytes = {buffer.begin(), buffer.begin() + n}, .error = std::nullopt})) break;
    }
    pipe.reset();
    channel->close();
}

// curl's standard error is drained while it runs: a child that fills that
// pipe would otherwise never end. The first 64 KiB are kept.
void drain_errors(base::UniqueFd pipe, std::string& kept) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const std::size_t room = kept_error_bytes - std::min(kept.size(), kept_error_bytes);
        kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
}

std::optional<std::string> find_curl(std::span<const std::string_view> candidates) {
    for (std::string_view candidate : candidates) {
        struct stat st{};
        const std::string path(candidate);
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> curl_arguments(std::string curl, const CurlDownload& download) {
    std::vector<std::string> argv = {std::move(curl),
                                     "--disable", // ignores curl's configuration files; must come first
                                     "--fail",
                                     "--location",
                                     "--silent",
                                     "--show-error",
                                     "--connect-timeout",
                                     "15",
                                     "--max-time",
                                     "1800",
                                     "--proto",
                                     "=https",
                                     "--proto-redir",
                                     "=https",
                                     "--max-filesize",
                                     std::to_string(download.expected_size),
                                     "--output",
                                     "-"};
    if (download.resume_offset != 0) {
        argv.emplace_back("--continue-at");
        argv.push_back(std::to_string(download.resume_offset));
    }
    argv.push_back(download.url);
    return argv;
}

std::unexpected<DownloadError> failure(DownloadError::Kind kind, std::string message = {}) {
    return std::unexpected(DownloadError{.kind = kind, .message = std::move(message)});
}
std::unexpected<DownloadError> message(std::string_view text) {
    return failure(DownloadError::Kind::Message, std::string(text));
}
std::unexpected<DownloadError> text_message(core::TextId row) {
    return std::unexpected(DownloadError::failure(core::text_error(base::ErrorKind::Other, row)));
}

bool cancelled(const CurlDownload& download) { return download.cancel != nullptr && download.cancel->load(); }

void report(const CurlDownload& download, std::uint64_t done) {
    if (download.progress) download.progress(done, download.expected_size);
}

// Waits in short slices, so that the shutdown path can take the handle in
// between and kill the child.
int wait_for_exit(const DownloadHandle& handle) {
    for (;;) {
        std::lock_guard lock(handle->mutex);
        if (auto status = handle->process.wait_until(Clock::now() + std::chrono::milliseconds(100))) return *status;
    }
}

// Everything a run started, ended on every way out: no curl and no thread
// outlives its run.
struct RunningCurl {
    DownloadHandle handle;
    std::shared_ptr<OutputChannel> channel = std::make_shared<OutputChannel>();
    std::thread reader;
    std::thread error_reader;
    std::string error_text;

    ~RunningCurl() {
        kill_and_reap_download(handle);
        {
            std::lock_guard lock(channel->mutex);
            channel->receiver_gone = true;
            channel->blocks.clear();
        }
        finish_error_reader();
        if (reader.joinable()) reader.join();
        unregister_download(handle);
    }
    void finish_error_reader() {
        if (error_reader.joinable()) error_reader.join();
    }
};

std::expected<std::string, DownloadError> stream(RunningCurl& curl, const CurlDownload& download) {
    if (cancelled(download)) return failure(DownloadError::Kind::Cancelled);
    std::uint64_t done = download.resume_offset;
    OutputChannel& channel = *curl.channel;
    for (;;) {
        std::unique_lock lock(channel.mutex);
        const bool woke = channel.ready.wait_until(lock, Clock::now() + quiet_interval,
                                                   [&] { return !channel.blocks.empty() || channel.closed; });
        if (!woke) {
            lock.unlock();
            report(download, done);
        } else if (!channel.blocks.empty()) {
            Block block = std::move(channel.blocks.front());
            channel.blocks.pop_front();
            lock.unlock();
            if (block.error) return message(*block.error);
            const std::uint64_t n = block.bytes.size();
            if (done + n > download.expected_size) return text_message(core::text::download_size_differs);
            download.hash->update(std::span<const std::uint8_t>(block.bytes));
            const std::string_view bytes(reinterpret_cast<const char*>(block.bytes.data()), block.bytes.size());
            if (auto written = core::write_all(download.output, bytes); !written)
                return std::unexpected(DownloadError::failure(written.error()));
            done += n;
            report(download, done);
        } else {
            break; // the reader has finished
        }
        if (cancelled(download)) return failure(DownloadError::Kind::Cancelled);
    }

    const int status = wait_for_exit(curl.handle);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        curl.finish_error_reader();
        std::string text = base::is_valid_utf8(curl.error_text) ? core::trim_white_space(curl.error_text) : "";
        const bool nothing_new = done == download.resume_offset;
        const bool refused = WIFEXITED(status) && WEXITSTATUS(status) == resume_refused_exit;
        if (download.resume_offset != 0 && nothing_new && (refused || text.find("416") != std::string::npos))
            return text_message(core::text::download_no_resume);
        if (!text.empty()) return message(text);
        return message("curl " + exit_status_text(status));
    }
    if (done != download.expected_size) return text_message(core::text::download_size_differs);
    report(download, download.expected_size);
    return download.hash->finish_hex();
}

} // namespace

DownloadError DownloadError::failure(base::OsError error) {
    return DownloadError{.kind = Kind::Message, .message = error.display_text(), .reason = std::move(error)};
}

std::expected<std::string, DownloadError> run_curl_download(const CurlDownload& download) {
    return run_curl_download_with(curl_candidates, download);
}

std::expected<std::string, DownloadError> run_curl_download_with(std::span<const std::string_view> candidates,
                                                                 const CurlDownload& download) {
    auto curl = find_curl(candidates);
    if (!curl) return failure(DownloadError::Kind::ToolFailed);
    auto started = ChildProcess::start(ChildStart{.argv = curl_arguments(std::move(*curl), download)});
    if (!started) return failure(DownloadError::Kind::ToolFailed);

    RunningCurl running{.handle = std::make_shared<DownloadChild>(std::move(*started))};
    {
        std::lock_guard lock(registry().mutex);
        registry().entries.emplace_back(download.url, running.handle);
    }
    base::UniqueFd output = std::move(running.handle->process.output());
    base::UniqueFd errors = std::move(running.handle->process.error());
    if (!output) return text_message(core::text::download_no_output);
    // curl writes in small pieces; a pipe of the read buffer's size lets it
    // run ahead instead of waking the reader for every piece (a fourfold
    // difference in throughput). A refusal keeps the default size.
    (void)::fcntl(output.get(), F_SETPIPE_SZ, static_cast<int>(read_buffer_size));
    running.reader = std::thread(read_output, std::move(output), running.channel);
    if (errors) running.error_reader = std::thread(drain_errors, std::move(errors), std::ref(running.error_text));
    return stream(running, download);
}

void kill_and_reap_download(const DownloadHandle& handle) {
    if (!handle) return;
    std::lock_guard lock(handle->mutex);
    handle->process.kill_and_reap();
    handle->process.input().reset();
}

void unregister_download(const DownloadHandle& handle) {
    std::lock_guard lock(registry().mutex);
    std::erase_if(registry().entries, [&](const auto& entry) { return entry.second == handle; });
}

void stop_all_downloads() {
    std::vector<std::pair<std::string, DownloadHandle>> taken;
    {
        std::lock_guard lock(registry().mutex);
        taken.swap(registry().entries);
    }
    for (const auto& entry : taken) kill_and_reap_download(entry.second);
}

std::size_t running_download_count() {
    std::lock_guard lock(registry().mutex);
    return registry().entries.size();
}

} // namespace vorna::platform
