// One playback's shared state: the sample ring between the decoder and the
// sound output (or silent clock), the frames read ahead, the counters the
// position comes from, and the flags that end its threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/playback/playback_state.h"
#include "platform/playback/video_frame.h"

namespace vorna::platform::playback {

using SharedFrame = std::shared_ptr<const VideoFrame>;

struct PlaybackShared {
    explicit PlaybackShared(std::uint64_t ring_limit) : ring_limit(ring_limit) {}

    std::mutex ring_mutex;
    std::deque<float> ring; // interleaved samples at the output's rate and channels
    const std::uint64_t ring_limit;
    std::atomic<std::uint64_t> played_frames{0};
    std::atomic<std::uint64_t> decoded_samples{0};

    std::mutex frames_mutex;
    std::deque<SharedFrame> frames;
    std::atomic<std::uint64_t> produced_frames{0};

    std::mutex duration_mutex;
    std::optional<double> duration;
    std::mutex error_mutex;
    std::optional<core::PlaybackFailure> error;

    std::atomic<bool> stop{false};
    std::atomic<bool> audio_done{false};
    std::atomic<bool> video_done{false};
};

// Keeps the first positive finite duration; later ones are ignored.
void set_duration_once(PlaybackShared& shared, double seconds);

// Sets the error once; later errors are ignored.
void set_error_once(PlaybackShared& shared, core::PlaybackFailure failure);

struct PlaybackStatus {
    std::optional<double> duration;
    double position = 0.0;
    bool ended = false;
    std::optional<core::PlaybackFailure> failure;
    bool operator==(const PlaybackStatus&) const = default;
};

// The position, end and failure of a playback that started at `start`, and
// the picture that is due now moved into `current`.
PlaybackStatus playback_status(PlaybackShared& shared, double start, std::uint32_t output_rate, bool is_video,
                               SharedFrame& current);

} // namespace vorna::platform::playback
