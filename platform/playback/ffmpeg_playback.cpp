#include "platform/playback/ffmpeg_playback.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>

#include "base/utf8.h"

namespace vorna::platform::playback {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed_front(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

std::optional<double> decimal(std::string_view text) {
    double value = 0;
    const auto done = std::from_chars(text.data(), text.data() + text.size(), value);
    if (done.ec != std::errc() || done.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads until the buffer is full; false at the end of the pipe or on an error.
bool read_exactly(int fd, char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A frame whose pixels go back to the pool when its last holder lets go.
SharedFrame pooled_frame(std::string bgra, double seconds, const std::shared_ptr<FrameBufferPool>& pool) {
    constexpr std::size_t kept_at_most = 4;
    return SharedFrame(new VideoFrame{.bgra = std::move(bgra),
                                      .seconds = seconds,
                                      .width = display_frame_width,
                                      .height = display_frame_height},
                       [pool](VideoFrame* frame) {
                           {
                               std::lock_guard lock(pool->mutex);
                               if (pool->spare.size() < kept_at_most) pool->spare.push_back(std::move(frame->bgra));
                           }
                           delete frame;
                       });
}

std::string spare_buffer(FrameBufferPool& pool) {
    std::lock_guard lock(pool.mutex);
    if (pool.spare.empty()) return {};
    std::string bytes = std::move(pool.spare.back());
    pool.spare.pop_back();
    return bytes;
}

} // namespace

std::optional<double> duration_of_report_line(std::string_view line) {
    line = trimmed_front(line);
    if (!line.starts_with("Duration:")) return std::nullopt;
    std::string_view value = trimmed_front(line.substr(9));
    value = value.substr(0, value.find_first_of(", "));
    std::array<double, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t colon = value.find(':');
        if (colon == std::string_view::npos && i < 2) return std::nullopt;
        const auto part = decimal(value.substr(0, colon));
        if (!part) return std::nullopt;
        parts[i] = *part;
        value = colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
    }
    const double seconds = parts[0] * 3'600 + parts[1] * 60 + parts[2];
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

void read_ffmpeg_duration(PlaybackShared& shared, base::UniqueFd diagnostics) {
    std::array<char, 8192> buffer{};
    std::string line;
    const auto take_line = [&] {
        if (line.ends_with('\r')) line.pop_back();
        // Tags in another encoding come before the duration: such lines
        // are passed over, not taken as the end of the report.
        if (base::is_valid_utf8(line)) {
            if (auto seconds = duration_of_report_line(line)) set_duration_once(shared, *seconds);
        }
        line.clear();
    };
    while (true) {
        const ssize_t got = ::read(diagnostics.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The report's last line may end with the pipe rather than a line feed.
            if (got == 0 && !line.empty()) take_line();
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            take_line();
        }
    }
}

std::expected<ChildProcess, base::OsError> spawn_playback_ffmpeg(const std::filesystem::path& ffmpeg,
                                                                 const ToolArguments& arguments,
                                                                 std::shared_ptr<PlaybackShared> shared) {
    ChildStart start;
    start.argv.push_back(ffmpeg.native());
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    auto child = ChildProcess::start(start);
    if (!child) return std::unexpected(child.error());
    try {
        std::thread([shared = std::move(shared), diagnostics = std::move(child->error())]() mutable {
            read_ffmpeg_duration(*shared, std::move(diagnostics));
        }).detach();
    } catch (const std::system_error&) {
        // Without the reader the duration stays unknown; the playback goes on.
    }
    return child;
}

void read_video_frames(base::UniqueFd pipe, PlaybackShared& shared, double start) {
    std::uint64_t count = 0;
    while (!shared.stop) {
        {
            std::unique_lock lock(shared.frames_mutex);
            // A full queue waits until the status has taken half of it (it
            // wakes this thread then, and a stop does too); the bound only
            // covers a taker that does not.
            if (shared.frames.size() >= frames_waiting_at_most)
                shared.frame_room.wait_for(lock, producer_wait_bound, [&] {
                    return room_for_producer(shared.stop, shared.frames.size(), frames_waiting_at_most);
                });
            if (shared.frames.size() >= frames_waiting_at_most) continue;
        }
        if (shared.stop) break;
        std::string bytes = spare_buffer(*shared.frame_buffers);
        bool whole = false;
        // Every byte is read over, so the buffer is not cleared first.
        bytes.resize_and_overwrite(display_frame_bytes, [&](char* into, std::size_t size) {
            whole = read_exactly(pipe.get(), into, size);
            return size;
        });
        if (!whole) break;
        SharedFrame frame = pooled_frame(std::move(bytes), start + double(count) / 15.0, shared.frame_buffers);
        ++count;
        {
            std::lock_guard lock(shared.frames_mutex);
            shared.frames.push_back(std::move(frame));
        }
        shared.produced_frames.fetch_add(1);
    }
    shared.video_done = true;
}

std::thread spawn_frame_reader(base::UniqueFd pipe, std::shared_ptr<PlaybackShared> shared, double start) {
    // Two frames fit the pipe, so ffmpeg and the reader wake each other less;
    // a system that refuses keeps its default.
    (void)::fcntl(pipe.get(), F_SETPIPE_SZ, int(2 * display_frame_bytes));
    return std::thread([pipe = std::move(pipe), shared = std::move(shared), start]() mutable {
        read_video_frames(std::move(pipe), *shared, start);
    });
}

} // namespace vorna::platform::playback
