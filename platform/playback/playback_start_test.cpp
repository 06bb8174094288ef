// Playbacks on the silent clock (the test machines have no sound card),
// through the built-in decoder and through Debian's ffmpeg.
#include "platform/playback/playback_start.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"

namespace vorna::platform::playback {
namespace {

namespace fs = std::filesystem;
using core::PlaybackFailure;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path ffmpeg = "/usr/bin/ffmpeg";

template <class Done> bool wait_until(Done done) {
    const auto until = Clock::now() + testing::event_patience;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PlaybackStart : public testing::TempFolderTest {
protected:
    fs::path make(std::vector<std::string> args, std::string_view name) {
        std::vector<std::string> argv = {ffmpeg.string(), "-v", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back((temp / name).string());
        EXPECT_EQ(testing::run_child(argv, {.time_limit = std::chrono::seconds(60)}).exit_code, 0);
        return temp / name;
    }
    PlaybackRequest request(const fs::path& path, double start = 0, bool is_video = false) {
        token = StopToken::new_linked(token);
        return {.path = path.string(),
                .ffmpeg = ffmpeg,
                .cancel = std::make_shared<std::atomic<bool>>(false),
                .token = token,
                .start = start,
                .is_video = is_video,
                .silent = true};
    }
    StopToken::Ptr token;
};

TEST_F(PlaybackStart, RefusalsBeforeAnythingStarts) {
    const auto tone = make({"-f", "lavfi", "-i", "sine=duration=0.2"}, "tone.wav");
    fs::create_symlink(temp / "gone.wav", temp / "broken.wav");
    const fs::path odd = temp.write_file("notes.xyz", "plain text");
    struct Case {
        const char* name;
        PlaybackRequest request;
        PlaybackFailure failure;
    };
    auto cancelled = request(tone);
    cancelled.cancel->store(true);
    auto no_ffmpeg_video = request(tone, 0, true);
    no_ffmpeg_video.ffmpeg.reset();
    Case cases[] = {
        {"a set cancel flag", cancelled, PlaybackFailure::NoOutput},
        {"a folder", request(temp.path()), PlaybackFailure::Unreadable},
        {"a missing file", request(temp / "missing.wav"), PlaybackFailure::Unreadable},
        {"a broken link", request(temp / "broken.wav"), PlaybackFailure::Unreadable},
        {"a video without ffmpeg", no_ffmpeg_video, PlaybackFailure::NoDecoder},
        {"an extension ffmpeg has no format for", request(odd), PlaybackFailure::NoDecoder},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto token_of = c.request.token;
        EXPECT_EQ(start_playback(std::move(c.request)).error(), c.failure);
        EXPECT_TRUE(token_of->cancelled());
    }

    // An earlier playback that never lets go of the output.
    auto stuck = StopToken::new_linked(nullptr);
    ASSERT_TRUE(StopToken::begin(stuck));
    token = stuck;
    EXPECT_EQ(start_playback(request(tone), 20ms).error(), PlaybackFailure::NoOutput);
    StopToken::cancel(stuck, true);
}

TEST_F(PlaybackStart, AToneAndAVideoPlayToTheirEnds) {
    const auto tone = make({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5"}, "tone.wav");
    auto sound = start_playback(request(tone, std::nan("")));
    ASSERT_TRUE(sound) << int(sound.error());
    EXPECT_EQ((*sound)->start(), 0.0);
    PlaybackStatus status;
    ASSERT_TRUE(wait_until([&] { return (status = (*sound)->status()).ended; }));
    EXPECT_FALSE(status.failure);
    ASSERT_TRUE(status.duration);
    EXPECT_NEAR(*status.duration, 0.5, 0.01);
    EXPECT_NEAR(status.position, 0.5, 0.01);
    sound->reset();

    const auto clip = make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
                            "sine=duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                           "clip.mp4");
    auto video = start_playback(request(clip, 0, true));
    ASSERT_TRUE(video);
    std::vector<double> shown;
    ASSERT_TRUE(wait_until([&] {
        status = (*video)->status();
        if (auto frame = (*video)->current_frame(); frame && (shown.empty() || shown.back() != frame->seconds)) {
            EXPECT_EQ(frame->bgra.size(), 518'400u);
            EXPECT_LE(frame->seconds, status.position + 0.000001);
            shown.push_back(frame->seconds);
        }
        return status.ended;
    }));
    EXPECT_FALSE(status.failure);
    ASSERT_FALSE(shown.empty());
    for (double at : shown) EXPECT_NEAR(at * 15, std::round(at * 15), 1e-9); // due at start + k/15
    ASSERT_TRUE(status.duration);
    EXPECT_NEAR(*status.duration, 1.0, 0.1);
}

// The sound output on a real ALSA device: "default" is ALSA's file plugin over
// its null device, writing into a FIFO this test reads. The FIFO paces the
// output (the null device alone takes writes as fast as they come) and ends
// when the output closes the device.
TEST_F(PlaybackStart, AToneReachesTheSoundDeviceSampleForSample) {
    const auto fifo = temp / "device.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto config = temp / "asound.conf";
    std::ofstream(config) << "pcm.!default {\n type file\n slave.pcm { type null }\n file \"" << fifo.string()
                          << "\"\n format \"raw\"\n}\n";
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    struct RestoreConfig {
        ~RestoreConfig() { ::unsetenv("ALSA_CONFIG_PATH"); }
    } restore;

    // 48 kHz stereo float, the device's first choice, so the bytes played are
    // the decoded samples unchanged.
    const std::vector<std::string> tone_source = {"-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000",
                                                  "-ac", "2"};
    auto with = [&](std::vector<std::string> tail) {
        auto args = tone_source;
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    const auto tone = make(with({"-c:a", "pcm_f32le"}), "tone.wav");
    const auto raw = make(with({"-f", "f32le"}), "tone.f32");
    std::ifstream raw_file(raw, std::ios::binary);
    const std::string decoded((std::istreambuf_iterator<char>(raw_file)), {});
    ASSERT_EQ(decoded.size(), 48'000u * 2 * sizeof(float));

    std::string recorded;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); // waits for the device to open it
        char chunk[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
            recorded.append(chunk, static_cast<std::size_t>(n));
        }
        if (fd >= 0) ::close(fd);
    });
    auto release_reader = [&] {
        // A writer that comes and goes ends the reader's wait if the device never opened the FIFO.
        if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
        reader.join();
    };

    auto req = request(tone);
    req.silent = false;
    auto sound = start_playback(std::move(req));
    if (!sound) {
        release_reader();
        FAIL() << "no sound output: " << int(sound.error());
    }
    EXPECT_EQ((*sound)->output_rate(), 48'000u);
    PlaybackStatus status;
    const bool ended = wait_until([&] { return (status = (*sound)->status()).ended; });
    sound->reset(); // the output closes the device, which flushes and ends the FIFO
    reader.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(status.failure);
    // The null device takes samples faster than they are decoded, so the
    // output plays silence whenever the ring runs dry; the sound itself must
    // arrive whole and in order.
    auto sounding_frames = [](const std::string& bytes) {
        constexpr std::size_t frame = 2 * sizeof(float);
        std::string kept;
        for (std::size_t at = 0; at + frame <= bytes.size(); at += frame) {
            const std::string_view one(bytes.data() + at, frame);
            if (one.find_first_not_of('\0') != std::string_view::npos) kept.append(one);
        }
        return kept;
    };
    const std::string played = sounding_frames(recorded);
    const std::string expected = sounding_frames(decoded);
    EXPECT_GT(expected.size(), decoded.size() * 9 / 10);
    EXPECT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected) << "the device did not get the decoded samples";
}

TEST_F(PlaybackStart, FramesAreBlueGreenRedInRowsFromTheTop) {
    // Four quarters of known colours catch a swapped channel order or a
    // picture turned upside down or mirrored.
    const auto clip = make({"-f", "lavfi", "-i", "color=c=0xff0000:size=160x90:rate=15:duration=1", "-f", "lavfi",
                            "-i", "color=c=0x0000ff:size=160x90:rate=15:duration=1", "-f", "lavfi", "-i",
                            "color=c=0x00ff00:size=160x90:rate=15:duration=1", "-f", "lavfi", "-i",
                            "color=c=0xffffff:size=160x90:rate=15:duration=1", "-filter_complex",
                            "[0][1]hstack[top];[2][3]hstack[bottom];[top][bottom]vstack", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p"},
                           "quarters.mp4");
    auto video = start_playback(request(clip, 0, true));
    ASSERT_TRUE(video);
    SharedFrame frame;
    ASSERT_TRUE(wait_until([&] { return (frame = (*video)->current_frame()) || (*video)->status().ended; }));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 480u);
    ASSERT_EQ(frame->height, 270u);
    struct Spot {
        const char* name;
        std::uint32_t x, y;
        int blue, green, red;
    };
    const Spot spots[] = {
        {"top left, red", 120, 67, 0, 0, 255},
        {"top right, blue", 360, 67, 255, 0, 0},
        {"bottom left, green", 120, 202, 0, 255, 0},
        {"bottom right, white", 360, 202, 255, 255, 255},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        const auto* pixel = reinterpret_cast<const unsigned char*>(frame->bgra.data()) +
                            (std::size_t(spot.y) * frame->width + spot.x) * 4;
        // yuv420p rounds the colours a little.
        EXPECT_NEAR(pixel[0], spot.blue, 24);
        EXPECT_NEAR(pixel[1], spot.green, 24);
        EXPECT_NEAR(pixel[2], spot.red, 24);
    }
}

TEST_F(PlaybackStart, AnAviWithATitleInAnotherEncodingGetsItsDuration) {
    // ffmpeg reports the title's bytes before the "Duration:" line.
    const auto avi = make({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=2", "-f", "lavfi", "-i",
                           "sine=duration=2", "-c:v", "mjpeg", "-c:a", "pcm_s16le", "-shortest", "-metadata",
                           "title=\xb0\xa1\xb3\xaa \xc1\xa6\xb8\xf1"},
                          "tagged.avi");
    auto playing = start_playback(request(avi, 0, true));
    ASSERT_TRUE(playing);
    PlaybackStatus status;
    ASSERT_TRUE(wait_until([&] { return (status = (*playing)->status()).duration.has_value() || status.ended; }));
    ASSERT_TRUE(status.duration);
    EXPECT_NEAR(*status.duration, 2.0, 0.1);
}

TEST_F(PlaybackStart, QuickSeeksLeaveNoChildBehind) {
    const auto clip = make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=3", "-f", "lavfi", "-i",
                            "sine=duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"},
                           "seek.mp4");
    for (int i = 0; i < 20; ++i) {
        // Each start waits for the output of the one before through the chain.
        auto playing = start_playback(request(clip, 0.1 * i, true));
        ASSERT_TRUE(playing) << i << ": " << int(playing.error());
        EXPECT_EQ((*playing)->start(), 0.1 * i);
    }
    EXPECT_TRUE(wait_until([] { return testing::children_running(::getpid(), "ffmpeg", true) == 0; }));
    EXPECT_TRUE(wait_until([&] { return token->cancelled(); }));
}

} // namespace
} // namespace vorna::platform::playback
