#include "platform/playback/ffmpeg_playback.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace vorna::platform::playback {
namespace {

TEST(FfmpegReport, DurationLines) {
    struct Case {
        std::string_view line;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"  Duration: 00:01:23.45, start: 0.000000, bitrate: 128 kb/s", 83.45},
        {"Duration: N/A, start: 0.000000", std::nullopt},
        {"Duration: 1:2:3:4", 3'723.0},
        {"Duration: 2:03", std::nullopt},
        {"Duration: 00:00:00.00", std::nullopt},
        {"Stream #0:0: Audio: pcm_s16le", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(duration_of_report_line(c.line), c.seconds) << c.line;
}

TEST(FfmpegReport, TheFirstDurationOfTheReportStays) {
    const struct {
        std::string_view report;
        std::optional<double> seconds;
    } cases[] = {
        // Lines in another encoding are passed over, not taken as the end.
        {"Input #0, avi, from 'clip.avi':\n    title : \xb0\xa1\xb3\xaa\n"
         "  Duration: 00:00:02.50, start: 0\r\n  Duration: 00:00:09.00\n",
         2.5},
        {"Input #0, mp3:\n  Duration: 00:01:23.45", 83.45},
        {"  Duration: 00:00:04.00\r", 4.0},
        {"Input #0, mp3:\n", std::nullopt},
    };
    for (const auto& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_EQ(::write(ends[1], c.report.data(), c.report.size()), ssize_t(c.report.size()));
        ::close(ends[1]);
        PlaybackShared shared(10);
        read_ffmpeg_duration(shared, base::UniqueFd(ends[0]));
        EXPECT_EQ(shared.duration, c.seconds) << c.report;
    }
}

TEST(FfmpegFrames, FramesAreTimedFromTheStartAndAtMostEightWait) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    base::UniqueFd writer(ends[1]);
    auto shared = std::make_shared<PlaybackShared>(10);
    std::thread reader = spawn_frame_reader(base::UniqueFd(ends[0]), shared, 10.0);
    const std::string frame(display_frame_bytes, '\x40');
    std::thread feeder([&] {
        for (int i = 0; i < 9; ++i)
            if (::write(writer.get(), frame.data(), frame.size()) != ssize_t(frame.size())) return;
        (void)::write(writer.get(), frame.data(), 1000); // a partial frame is dropped
        writer.reset();
    });
    // With eight waiting the reader holds off; taking them lets it go on.
    while (shared->produced_frames.load() < 8) std::this_thread::yield();
    std::vector<double> times;
    while (times.size() < 9) {
        std::lock_guard lock(shared->frames_mutex);
        EXPECT_LE(shared->frames.size(), 8u);
        while (!shared->frames.empty()) {
            times.push_back(shared->frames.front()->seconds);
            shared->frames.pop_front();
        }
    }
    feeder.join();
    reader.join();
    EXPECT_TRUE(shared->video_done);
    EXPECT_EQ(shared->produced_frames.load(), 9u);
    EXPECT_DOUBLE_EQ(times[0], 10.0);
    EXPECT_DOUBLE_EQ(times[1], 10.0 + 1.0 / 15);
    EXPECT_DOUBLE_EQ(times[8], 10.0 + 8.0 / 15);
}

} // namespace
} // namespace vorna::platform::playback
