#include "platform/playback/sound_output.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/patience.h"

namespace vorna::platform::playback {
namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<PlaybackShared> ring_of(std::size_t samples) {
    auto shared = std::make_shared<PlaybackShared>(96'000);
    for (std::size_t i = 0; i < samples; ++i) shared->ring.push_back(0.25f);
    return shared;
}

TEST(SoundOutput, FillTakesWholeFramesAndCountsSilenceOnlyAfterTheDecoder) {
    struct Case {
        const char* name;
        std::size_t ring;
        bool audio_done;
        bool stop;
        bool busy;
        std::uint64_t frames;   // counted as played
        std::size_t taken;      // samples taken from the ring
    };
    const Case cases[] = {
        {"whole frames only", 5, false, false, false, 2, 4},
        {"more than asked", 100, false, false, false, 4, 8},
        {"silence after the decoder's end counts", 2, true, false, false, 4, 2},
        {"stopped takes nothing", 100, false, true, false, 0, 0},
        {"a busy ring plays silence", 100, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shared = ring_of(c.ring);
        shared->audio_done = c.audio_done;
        shared->stop = c.stop;
        std::vector<float> destination(8, 9.0f);
        std::uint64_t frames = 0;
        {
            std::unique_lock busy(shared->ring_mutex, std::defer_lock);
            if (c.busy) busy.lock();
            std::thread output([&] { frames = fill_output_buffer(*shared, destination, 2); });
            output.join();
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(shared->played_frames.load(), c.frames);
        EXPECT_EQ(shared->ring.size(), c.ring - c.taken);
        for (std::size_t i = 0; i < destination.size(); ++i) EXPECT_EQ(destination[i], i < c.taken ? 0.25f : 0.0f);
    }
}

TEST(SoundOutput, SilentClockPlaysTheRingInChunks) {
    auto shared = ring_of(10'000);
    std::uint64_t accounted = 0;
    advance_silent_clock(*shared, accounted, 5'000);
    EXPECT_EQ(accounted, 5'000u);
    EXPECT_EQ(shared->played_frames.load(), 5'000u);
    EXPECT_EQ(shared->ring.size(), 0u);
    // A dry ring stops the position until the decoder has ended.
    advance_silent_clock(*shared, accounted, 6'000);
    EXPECT_EQ(shared->played_frames.load(), 5'000u);
    shared->audio_done = true;
    advance_silent_clock(*shared, accounted, 7'000);
    EXPECT_EQ(shared->played_frames.load(), 6'000u);
}

TEST(SoundOutput, SampleConversionsClampAndDropNaN) {
    EXPECT_EQ(to_s16(0.5f), 16'384);
    EXPECT_EQ(to_s16(1.0f), 32'767);
    EXPECT_EQ(to_s16(-1.0f), -32'768);
    EXPECT_EQ(to_s16(-3.0f), -32'768);
    EXPECT_EQ(to_s16(std::nanf("")), 0);
    EXPECT_EQ(to_s32(1.0f), 2'147'483'647);
    EXPECT_EQ(to_s32(-1.0f), -2'147'483'647 - 1);
    EXPECT_EQ(to_s32(0.5f), 1'073'741'824);
    EXPECT_EQ(to_s32(std::nanf("")), 0);
    EXPECT_EQ(to_u16(0.0f), 0x8000);
    EXPECT_EQ(to_u16(-1.0f), 0);
    EXPECT_EQ(to_u16(1.0f), 0xffff);
}

TEST(SoundOutput, StartOutputOnTheSilentClockAndWithoutADevice) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const auto deadline = [] { return Clock::now() + testing::event_patience; };

    auto token = StopToken::new_linked(nullptr);
    auto started = start_output(true, token, cancel, deadline());
    ASSERT_TRUE(started);
    EXPECT_EQ(started->rate, 48'000u);
    EXPECT_EQ(started->channels, 2u);
    EXPECT_EQ(started->shared->ring_limit, 96'000u);
    // After the decoder's end the clock runs on with nothing left to play.
    started->shared->audio_done = true;
    const auto until = Clock::now() + testing::event_patience;
    while (started->shared->played_frames.load() < 4'800 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(started->shared->played_frames.load(), 4'800u);
    started->shared->stop = true;
    started->thread.join();
    EXPECT_TRUE(token->cancelled());

    // A set cancel flag starts nothing.
    cancel->store(true);
    auto refused = StopToken::new_linked(nullptr);
    EXPECT_EQ(start_output(true, refused, cancel, deadline()).error(), core::PlaybackFailure::NoOutput);
    EXPECT_TRUE(refused->cancelled());
    cancel->store(false);

    if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound device";
    auto no_device = StopToken::new_linked(nullptr);
    EXPECT_EQ(start_output(false, no_device, cancel, deadline()).error(), core::PlaybackFailure::NoOutput);
}

} // namespace
} // namespace vorna::platform::playback
