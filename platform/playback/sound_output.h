// The one consumer of a playback's sample ring, which is also its clock: the
// sound output on ALSA's "default" device, or the silent clock that plays the
// ring at 48 kHz stereo in real time without sound.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <thread>

#include "core/playback/playback_state.h"
#include "platform/playback/playback_shared.h"
#include "platform/playback/stop_token.h"

namespace vorna::platform::playback {

inline constexpr std::uint32_t silent_clock_rate = 48'000;
inline constexpr std::uint16_t silent_clock_channels = 2;

struct StartedOutput {
    std::thread thread;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::shared_ptr<PlaybackShared> shared;
};

// Starts the consumer on a thread of its own and waits for it to be ready,
// until the deadline or the cancel flag. The thread owns the token and cancels
// it when it ends; a start that gives up lets the thread end by itself.
std::expected<StartedOutput, core::PlaybackFailure> start_output(bool silent, StopToken::Ptr token,
                                                                 const std::shared_ptr<std::atomic<bool>>& cancel,
                                                                 std::chrono::steady_clock::time_point deadline);

// Takes whole frames from the ring into the destination, silence after them,
// without ever waiting for the ring's lock; the frames counted as played
// (silence too once the decoder has ended).
std::uint64_t fill_output_buffer(PlaybackShared& shared, std::span<float> destination, std::uint16_t channels);

// One clock step: consumes what is due up to `target` frames in chunks of at
// most 4,096 frames, stereo; `accounted` grows to the target.
void advance_silent_clock(PlaybackShared& shared, std::uint64_t& accounted, std::uint64_t target);

// The device sample forms the output converts to.
std::int16_t to_s16(float sample);
std::int32_t to_s32(float sample);
std::uint16_t to_u16(float sample);

} // namespace vorna::platform::playback
