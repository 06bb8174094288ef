// Starting a playback of a media file from a time, and the handle that owns
// it: its status says position, duration, the picture due and the end;
// dropping it stops everything without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/playback/playback_state.h"
#include "platform/mounts/child_process.h"
#include "platform/playback/playback_shared.h"
#include "platform/playback/stop_token.h"

namespace vorna::platform::playback {

struct PlaybackRequest {
    std::string path;
    std::optional<std::filesystem::path> ffmpeg;
    std::shared_ptr<std::atomic<bool>> cancel;
    StopToken::Ptr token;
    double start = 0;
    bool is_video = false;
    bool silent = false;
};

class PlaybackHandle {
public:
    PlaybackHandle(double start, bool is_video) : start_(start), is_video_(is_video) {}
    // Stops the playback: the threads and children are left to a reaper.
    ~PlaybackHandle();
    PlaybackHandle(const PlaybackHandle&) = delete;
    PlaybackHandle& operator=(const PlaybackHandle&) = delete;

    PlaybackStatus status();
    // The picture due at the last status.
    SharedFrame current_frame() const;

    double start() const { return start_; }
    std::uint32_t output_rate() const { return output_rate_; }
    // The ffmpeg children still running (the ended ones go at each status).
    std::size_t running_children();

private:
    friend struct PlaybackBuilder;

    std::vector<std::thread> threads_;
    std::shared_ptr<PlaybackShared> shared_;
    std::mutex children_mutex_;
    std::list<ChildProcess> children_;
    double start_ = 0;
    mutable std::mutex frame_mutex_;
    SharedFrame current_frame_;
    std::uint32_t output_rate_ = 48'000;
    bool is_video_ = false;
};

// Blocks up to about twice the wait limit (earlier playbacks letting go of
// the output, then the output getting ready); run it off the window thread.
std::expected<std::unique_ptr<PlaybackHandle>, core::PlaybackFailure>
start_playback(PlaybackRequest request, std::chrono::nanoseconds wait_limit = std::chrono::seconds(5));

} // namespace vorna::platform::playback
