// One playback's shared state: the sample ring between the decoder and the
// sound output (or silent clock), the frames read ahead, the counters the
// position comes from, and the flags that end its threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/playback/playback_state.h"
#include "platform/playback/video_frame.h"

namespace vorna::platform::playback {

using SharedFrame = std::shared_ptr<const VideoFrame>;

// The most frames the reader queues ahead of the picture due.
inline constexpr std::size_t frames_waiting_at_most = 8;

// Pixel buffers of frames no one holds any more, which the frame reader
// fills again: a fresh buffer would cost the system zeroed pages at every
// picture.
struct FrameBufferPool {
    std::mutex mutex;
    std::vector<std::string> spare;
};

struct PlaybackShared {
    explicit PlaybackShared(std::uint64_t ring_limit) : ring_limit(ring_limit) {}

    std::mutex ring_mutex;
    std::deque<float> ring; // interleaved samples at the output's rate and channels
    // The decoder sleeps on it while the ring is full; the consumer wakes it
    // once half the ring has been played, so it refills in a few bursts a
    // second rather than waking every few milliseconds.
    std::condition_variable ring_room;
    const std::uint64_t ring_limit;
    std::atomic<std::uint64_t> played_frames{0};
    std::atomic<std::uint64_t> decoded_samples{0};

    std::mutex frames_mutex;
    std::deque<SharedFrame> frames;
    std::condition_variable frame_room; // the same for the frame reader and the frames taken
    std::shared_ptr<FrameBufferPool> frame_buffers = std::make_shared<FrameBufferPool>();
    std::atomic<std::uint64_t> produced_frames{0};

    std::mutex duration_mutex;
    std::optional<double> duration;
    std::mutex error_mutex;
    std::optional<core::PlaybackFailure> error;

    std::atomic<bool> stop{false};
    std::atomic<bool> audio_done{false};
    std::atomic<bool> video_done{false};
};

// The longest a producer sleeps for room without being woken.
inline constexpr std::chrono::milliseconds producer_wait_bound{200};

// Sets the stop flag and wakes the threads waiting for room, so they see it.
void stop_playback_threads(PlaybackShared& shared);

// Whether a producer waiting for room should go on: the playback stopped, or
// at most half of `limit` is still queued.
constexpr bool room_for_producer(bool stopped, std::size_t queued, std::size_t limit) {
    return stopped || queued <= limit / 2;
}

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
