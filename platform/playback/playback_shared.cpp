#include "platform/playback/playback_shared.h"

#include <cmath>

namespace vorna::platform::playback {

void stop_playback_threads(PlaybackShared& shared) {
    shared.stop = true;
    // Taking each lock once orders the flag before a waiter's next check.
    { std::lock_guard lock(shared.ring_mutex); }
    shared.ring_room.notify_all();
    { std::lock_guard lock(shared.frames_mutex); }
    shared.frame_room.notify_all();
}

void set_duration_once(PlaybackShared& shared, double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    std::lock_guard lock(shared.duration_mutex);
    if (!shared.duration) shared.duration = seconds;
}

void set_error_once(PlaybackShared& shared, core::PlaybackFailure failure) {
    std::lock_guard lock(shared.error_mutex);
    if (!shared.error) shared.error = failure;
}

PlaybackStatus playback_status(PlaybackShared& shared, double start, std::uint32_t output_rate, bool is_video,
                               SharedFrame& current) {
    PlaybackStatus status;
    {
        std::lock_guard lock(shared.duration_mutex);
        status.duration = shared.duration;
    }
    const double rate = output_rate == 0 ? 1.0 : double(output_rate);
    status.position = start + double(shared.played_frames.load()) / rate;
    if (status.duration) status.position = std::min(status.position, std::max(*status.duration, start));

    const bool audio_done = shared.audio_done.load();
    bool drained = false;
    {
        std::lock_guard lock(shared.ring_mutex);
        drained = audio_done && shared.ring.empty();
    }
    bool caught_up = false;
    bool taken = false;
    {
        std::lock_guard lock(shared.frames_mutex);
        while (!shared.frames.empty() && shared.frames.front()->seconds <= status.position + 0.000001) {
            current = std::move(shared.frames.front());
            shared.frames.pop_front();
            taken = true;
        }
        caught_up = shared.frames.empty() || (status.duration && status.position >= *status.duration - 0.001);
        taken = taken && room_for_producer(false, shared.frames.size(), frames_waiting_at_most);
    }
    if (taken) shared.frame_room.notify_one();
    const bool video_done = shared.video_done.load();
    const bool video_finished = !is_video || (video_done && caught_up);
    const bool produced = shared.decoded_samples.load() != 0 || shared.produced_frames.load() != 0;
    const bool past_end = status.duration && start >= *status.duration;
    std::optional<core::PlaybackFailure> error;
    {
        std::lock_guard lock(shared.error_mutex);
        error = shared.error;
    }
    if (audio_done && !error && !produced && !past_end && (!is_video || video_done)) {
        status.failure = core::PlaybackFailure::Unreadable;
        return status;
    }
    status.failure = error;
    status.ended = drained && video_finished && !error;
    return status;
}

} // namespace vorna::platform::playback
