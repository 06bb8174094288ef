#include "platform/playback/playback_shared.h"

#include <gtest/gtest.h>

namespace vorna::platform::playback {
namespace {

using core::PlaybackFailure;

SharedFrame frame_at(double seconds) { return std::make_shared<VideoFrame>(VideoFrame{.seconds = seconds}); }

TEST(PlaybackStatus, PositionEndAndFailure) {
    struct Case {
        const char* name;
        double start;
        std::optional<double> duration;
        std::uint64_t played_frames; // at 48 kHz
        std::uint64_t decoded;
        std::size_t in_ring;
        bool audio_done;
        bool is_video;
        bool video_done;
        std::vector<double> frames; // queued frame times
        std::uint64_t produced_frames;
        std::optional<PlaybackFailure> error;
        PlaybackStatus expected;
    };
    const Case cases[] = {
        {"playing", 1.0, 10.0, 48'000, 96'000, 10, false, false, false, {}, 0, {},
         {.duration = 10.0, .position = 2.0}},
        {"a start past the end ends there", 12.0, 10.0, 0, 0, 0, true, false, false, {}, 0, {},
         {.duration = 10.0, .position = 12.0, .ended = true}},
        {"no samples at all", 0.0, std::nullopt, 0, 0, 0, true, false, false, {}, 0, {},
         {.position = 0.0, .failure = PlaybackFailure::Unreadable}},
        {"drained sound ends", 0.0, 2.0, 96'000, 96'000, 0, true, false, false, {}, 0, {},
         {.duration = 2.0, .position = 2.0, .ended = true}},
        {"sound still queued", 0.0, 2.0, 48'000, 96'000, 4, true, false, false, {}, 0, {},
         {.duration = 2.0, .position = 1.0}},
        {"the position stops at the duration", 0.0, 2.0, 480'000, 96'000, 0, false, false, false, {}, 0, {},
         {.duration = 2.0, .position = 2.0}},
        {"video frames ran out early", 0.0, 5.0, 96'000, 96'000, 0, true, true, true, {}, 30, {},
         {.duration = 5.0, .position = 2.0, .ended = true}},
        {"a frame still waiting", 0.0, 5.0, 96'000, 96'000, 0, true, true, true, {3.0}, 30, {},
         {.duration = 5.0, .position = 2.0}},
        {"a video still being read", 0.0, 5.0, 96'000, 96'000, 0, true, true, false, {}, 30, {},
         {.duration = 5.0, .position = 2.0}},
        {"an output failure", 0.0, 5.0, 96'000, 96'000, 0, true, false, false, {}, 0, PlaybackFailure::NoOutput,
         {.duration = 5.0, .position = 2.0, .failure = PlaybackFailure::NoOutput}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackShared shared(96'000);
        if (c.duration) set_duration_once(shared, *c.duration);
        shared.played_frames = c.played_frames;
        shared.decoded_samples = c.decoded;
        shared.ring.assign(c.in_ring, 0.0f);
        shared.audio_done = c.audio_done;
        shared.video_done = c.video_done;
        for (double at : c.frames) shared.frames.push_back(frame_at(at));
        shared.produced_frames = c.produced_frames;
        if (c.error) set_error_once(shared, *c.error);
        SharedFrame current;
        EXPECT_EQ(playback_status(shared, c.start, 48'000, c.is_video, current), c.expected);
    }
}

TEST(PlaybackStatus, FramesBecomeCurrentWhenDueAndTheDurationIsSetOnce) {
    PlaybackShared shared(96'000);
    set_duration_once(shared, std::nan(""));
    set_duration_once(shared, -1);
    set_duration_once(shared, 4.0);
    set_duration_once(shared, 9.0);
    for (double at : {0.0, 0.5, 1.0}) shared.frames.push_back(frame_at(at));
    shared.played_frames = 28'800; // 0.6 s
    SharedFrame current;
    const auto status = playback_status(shared, 0.0, 48'000, true, current);
    EXPECT_EQ(status.duration, 4.0);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->seconds, 0.5);
    EXPECT_EQ(shared.frames.size(), 1u);
    // A rate of 0 counts as 1.
    EXPECT_EQ(playback_status(shared, 0.0, 0, true, current).position, 4.0);
}

} // namespace
} // namespace vorna::platform::playback
