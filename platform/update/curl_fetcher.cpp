#include "platform/update/curl_fetcher.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>

#include "base/ascii.h"
#include "base/utf8.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

namespace {

using core::FetchError;
using Clock = std::chrono::steady_clock;

// Past curl's own limit, the program's: a curl that does not end in time is killed.
constexpr std::chrono::seconds watchdog_grace{5};
constexpr std::chrono::milliseconds watch_round{150};

std::uint64_t whole_seconds(core::FetchTimeLimit limit) {
    return limit.count() <= 0 ? 0 : static_cast<std::uint64_t>(limit.count());
}

Deadline deadline_after(core::FetchTimeLimit limit) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(limit) + watchdog_grace;
}

std::unexpected<FetchError> network(std::string text) { return std::unexpected(FetchError{FetchError::Other{std::move(text)}}); }

std::unexpected<FetchError> curl_ended(int status) {
    if (WIFEXITED(status)) return network("curl 종료 Some(" + std::to_string(WEXITSTATUS(status)) + ")");
    return network("curl 종료 None");
}

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

ChildStart curl_start(std::vector<std::string> argv) {
    return ChildStart{.argv = std::move(argv), .output = ChildStart::Stream::piped, .error = ChildStart::Stream::null};
}

std::uint64_t size_on_disk(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace

std::vector<std::string> build_curl_command(std::string_view program, std::string_view url,
                                            std::uint64_t time_limit_seconds, std::string_view accept) {
    const std::string seconds = std::to_string(time_limit_seconds == 0 ? 1 : time_limit_seconds);
    return {std::string(program),
            "--silent",
            "--max-redirs",
            "0",
            "--proto",
            "=https,http",
            "--no-progress-meter",
            "--connect-timeout",
            seconds,
            "--max-time",
            seconds,
            "-H",
            "Accept: " + std::string(accept),
            "-H",
            "Cache-Control: no-cache",
            "-A",
            "Vorna-Updater",
            "--url",
            std::string(url)};
}

std::optional<std::uint16_t> parse_status_code(std::string_view bytes) {
    if (!base::is_valid_utf8(bytes)) return std::nullopt;
    std::string_view text = base::trim_ascii_white_space(bytes);
    if (text.empty()) return 0;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::expected<std::string, FetchError> CurlFetcher::fetch_bytes(std::string_view url, std::string_view accept,
                                                                 std::uint64_t max_bytes,
                                                                 core::FetchTimeLimit time_limit) const {
    std::vector<std::string> argv = build_curl_command(program_, url, whole_seconds(time_limit), accept);
    argv.insert(argv.end() - 2, {"--output", "-", "--write-out", "\n%{http_code}"});
    auto child = ChildProcess::start(curl_start(std::move(argv)));
    if (!child) return network("curl: " + child.error().display_text());
    if (!child->output()) return network("curl 출력 없음");

    const Deadline deadline = deadline_after(time_limit);
    const std::uint64_t read_limit = max_bytes + 5;
    std::string output;
    for (;;) {
        pollfd ready{.fd = child->output().get(), .events = POLLIN, .revents = 0};
        const int waited = ::poll(&ready, 1, poll_timeout(deadline));
        if (waited < 0 && errno == EINTR) continue;
        if (waited == 0) {
            child->kill_and_reap();
            return network("시간 초과");
        }
        if (waited < 0) {
            child->kill_and_reap();
            return network("읽기 실패");
        }
        const std::size_t room = static_cast<std::size_t>(read_limit - output.size());
        if (!read_some(child->output(), output, room)) break;
        if (output.size() > max_bytes + 4) {
            child->kill_and_reap();
            return std::unexpected(FetchError{FetchError::TooLarge{}});
        }
    }
    const std::optional<int> status = child->wait_until(deadline);
    if (!status) {
        child->kill_and_reap();
        return network("시간 초과");
    }
    const std::size_t line_feed = output.rfind('\n');
    if (line_feed == std::string::npos) return network("응답 없음");
    const std::uint16_t http = parse_status_code(std::string_view(output).substr(line_feed + 1)).value_or(0);
    // A curl that failed after a 200 (its time limit, a closed connection)
    // printed a body cut short: the transfer failed. Any other status the
    // server gave is the answer, whatever curl's exit said of it.
    if (!succeeded(*status) && (http == 0 || http == 200)) return curl_ended(*status);
    if (http == 200) {
        output.resize(line_feed);
        if (output.size() > max_bytes) return std::unexpected(FetchError{FetchError::TooLarge{}});
        return output;
    }
    return std::unexpected(FetchError{FetchError::Status{http}});
}

std::expected<void, FetchError> CurlFetcher::download_to_file(std::string_view url,
                                                              const std::filesystem::path& destination,
                                                              std::uint64_t max_bytes, core::FetchTimeLimit time_limit,
                                                              const core::DownloadProgress& progress,
                                                              std::stop_token stop) const {
    std::vector<std::string> argv =
        build_curl_command(program_, url, whole_seconds(time_limit), "application/octet-stream");
    argv.insert(argv.end() - 2, {"--speed-limit", "1", "--speed-time", std::to_string(std::max<std::int64_t>(stall_limit_.count(), 1)),
                                 "--max-filesize", std::to_string(max_bytes), "--write-out", "%{http_code}", "--output",
                                 destination.string()});
    auto child = ChildProcess::start(curl_start(std::move(argv)));
    if (!child) return network("curl: " + child.error().display_text());

    // curl applies --max-filesize only to a declared length: the size seen
    // here and the final check are the real cap.
    const Deadline deadline = deadline_after(time_limit);
    std::optional<std::uint64_t> reported;
    std::optional<int> status;
    for (;;) {
        status = child->wait_until(Clock::now());
        if (status) break;
        const std::uint64_t size = size_on_disk(destination);
        if (size > max_bytes) {
            child->kill_and_reap();
            return std::unexpected(FetchError{FetchError::TooLarge{}});
        }
        if (Clock::now() >= deadline) {
            child->kill_and_reap();
            return network("시간 초과");
        }
        if (stop.stop_requested()) {
            child->kill_and_reap();
            return network(std::string(core::fetch_cancelled_text));
        }
        if (reported != size) {
            reported = size;
            if (progress) progress(size);
        }
        // Waits for the end of the child, at most one round.
        status = child->wait_until(std::min(Clock::now() + watch_round, deadline));
        if (status) break;
    }
    std::string output;
    while (child->output() && output.size() < 64 && read_some(child->output(), output, 64 - output.size())) {
    }
    const std::uint16_t http = parse_status_code(output).value_or(0);
    if (http == 200) {
        if (!succeeded(*status)) return curl_ended(*status);
        const std::uint64_t size = size_on_disk(destination);
        if (progress) progress(size);
        if (size > max_bytes) return std::unexpected(FetchError{FetchError::TooLarge{}});
        return {};
    }
    if (http != 0) return std::unexpected(FetchError{FetchError::Status{http}});
    return curl_ended(*status);
}

} // namespace vorna::platform
