#include "platform/playback/audio_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"

namespace vorna::platform::playback {
namespace {

namespace fs = std::filesystem;

TEST(AudioDecoding, ChannelMapping) {
    const std::vector<float> surround = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; // two 5.1 frames and a piece
    EXPECT_EQ(map_channels(surround, 6, 2), (std::vector<float>{1, 2, 7, 8}));
    EXPECT_EQ(map_channels(std::vector<float>{0.5f, -0.25f}, 1, 2), (std::vector<float>{0.5f, 0.5f, -0.25f, -0.25f}));
    EXPECT_EQ(map_channels(std::vector<float>{1, 3, 2, 4}, 2, 1), (std::vector<float>{2, 3}));
    EXPECT_EQ(map_channels(std::vector<float>{1, 2}, 2, 3), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(map_channels(std::vector<float>{1, 2}, 2, 2), (std::vector<float>{1, 2}));
}

TEST(AudioDecoding, ResamplingStaysOnASineAcrossBlocks) {
    constexpr double hz = 441;
    std::vector<float> sine(44'100);
    for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = float(std::sin(2 * std::numbers::pi * hz * double(i) / 44'100));
    LinearResampler resampler(44'100, 48'000, 1);
    ASSERT_TRUE(resampler.needed());
    EXPECT_FALSE(LinearResampler(48'000, 48'000, 2).needed());
    std::vector<float> out;
    // Blocks of odd sizes: the carried frame joins them without a gap.
    for (std::size_t at = 0; at < sine.size();) {
        const std::size_t size = std::min<std::size_t>(1'153, sine.size() - at);
        auto part = resampler.process(std::span(sine).subspan(at, size));
        out.insert(out.end(), part.begin(), part.end());
        at += size;
    }
    EXPECT_NEAR(double(out.size()), 48'000.0, 2.0);
    double worst = 0;
    for (std::size_t j = 0; j < out.size(); ++j)
        worst = std::max(worst, std::abs(double(out[j]) - std::sin(2 * std::numbers::pi * hz * double(j) / 48'000)));
    EXPECT_LT(worst, 0.002);
}

TEST(AudioDecoding, PushWaitsForRoomAndStops) {
    PlaybackShared shared(4);
    const std::vector<float> samples(6, 1.0f);
    std::thread consumer([&] {
        while (true) {
            std::lock_guard lock(shared.ring_mutex);
            if (shared.ring.size() == 4) {
                shared.ring.clear();
                break;
            }
        }
    });
    EXPECT_TRUE(push_samples(shared, samples));
    consumer.join();
    EXPECT_EQ(shared.ring.size(), 2u);
    shared.stop = true;
    EXPECT_FALSE(push_samples(shared, samples));
}

TEST(AudioDecoding, PipeReadsKeepOddBytesForTheNextRead) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    base::UniqueFd reader(ends[0]);
    base::UniqueFd writer(ends[1]);
    PlaybackShared shared(1'000);
    std::thread decoder([&] { run_decoder(std::move(reader), shared, 48'000, 2); });
    const float values[3] = {0.5f, -1.0f, 0.25f};
    const auto* bytes = reinterpret_cast<const char*>(values);
    ASSERT_EQ(::write(writer.get(), bytes, 5), 5);
    ASSERT_EQ(::write(writer.get(), bytes + 5, 7), 7);
    writer.reset();
    decoder.join();
    EXPECT_TRUE(shared.audio_done);
    EXPECT_EQ(shared.decoded_samples.load(), 3u);
    EXPECT_EQ(std::vector<float>(shared.ring.begin(), shared.ring.end()), (std::vector<float>{0.5f, -1.0f, 0.25f}));
}

class BuiltinDecoding : public testing::TempFolderTest {
protected:
    fs::path make(std::vector<std::string> args, std::string_view name) {
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back((temp / name).string());
        EXPECT_EQ(testing::run_child(argv, {.time_limit = std::chrono::seconds(60)}).exit_code, 0);
        return temp / name;
    }
    std::vector<float> decode(const fs::path& file, double start, std::uint16_t channels,
                              std::optional<double>* duration = nullptr) {
        auto decoder = BuiltinDecoder::open(base::UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)),
                                            file.extension().string().substr(1), start);
        EXPECT_TRUE(decoder);
        if (!decoder) return {};
        if (duration) *duration = decoder->duration();
        PlaybackShared shared(100'000'000);
        run_decoder(std::move(decoder), shared, 48'000, channels);
        return {shared.ring.begin(), shared.ring.end()};
    }
};

TEST_F(BuiltinDecoding, FormatsChannelsStartAndDamage) {
    const auto tone = make({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2"},
                           "stereo.wav");
    std::optional<double> duration;
    const auto stereo = decode(tone, 0, 2, &duration);
    EXPECT_NEAR(double(stereo.size()), 96'000.0, 100.0);
    ASSERT_TRUE(duration);
    EXPECT_NEAR(*duration, 1.0, 0.01);
    // From the middle: half the sound, within a frame.
    EXPECT_NEAR(double(decode(tone, 0.5, 2).size()), 48'000.0, 100.0);

    const auto surround = make({"-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-af",
                                "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:a", "flac"},
                               "surround.flac");
    EXPECT_NEAR(double(decode(surround, 0, 2).size()), 96'000.0, 100.0);
    EXPECT_NEAR(double(decode(surround, 0, 1).size()), 48'000.0, 50.0);

    // A damaged frame in the middle of an MP3 is skipped, the rest plays.
    const auto mp3 = make({"-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-c:a", "libmp3lame"}, "tone.mp3");
    {
        std::fstream damaged(mp3, std::ios::in | std::ios::out | std::ios::binary);
        damaged.seekp(static_cast<std::streamoff>(fs::file_size(mp3) / 2));
        for (int i = 0; i < 200; ++i) damaged.put('\xff');
    }
    EXPECT_GT(decode(mp3, 0, 2).size(), 48'000u * 2);

    const fs::path text = temp.write_file("words.wav", "not sound at all");
    EXPECT_FALSE(BuiltinDecoder::open(base::UniqueFd(::open(text.c_str(), O_RDONLY | O_CLOEXEC)), "wav", 0));
}

} // namespace
} // namespace vorna::platform::playback

namespace vorna::platform::playback {
namespace {

// A WAV file may declare a rate of one hertz: each of its frames is then a
// second of sound at the output rate. The decoder makes that sound a piece at
// a time, so a full ring holds it back, and a stop ends it, without the
// minutes of the whole block made at once first.
TEST_F(BuiltinDecoding, ALowDeclaredRateIsMadeAPieceAtATime) {
    const std::uint32_t frames = 2'000;
    std::string wav = "RIFF";
    const auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(char(v >> (8 * i))); };
    const auto put16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) wav.push_back(char(v >> (8 * i))); };
    put32(36 + frames * 4);
    wav += "WAVEfmt ";
    put32(16), put16(1), put16(2), put32(1), put32(4), put16(4), put16(16);
    wav += "data";
    put32(frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i) put32(0x10001000u);
    const fs::path file = temp / "slow.wav";
    std::ofstream(file, std::ios::binary) << wav;

    auto decoder = BuiltinDecoder::open(base::UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), "wav", 0);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->sample_rate(), 1u);
    constexpr std::size_t ring = 96'000;
    PlaybackShared shared(ring);
    std::thread decoding([&] { run_decoder(std::move(decoder), shared, 48'000, 2); });
    EXPECT_TRUE(testing::eventually([&] {
        std::lock_guard lock(shared.ring_mutex);
        return shared.ring.size() == ring;
    }));
    // The ring and at most the piece waiting for room: not the block's minutes.
    EXPECT_LE(shared.decoded_samples.load(), ring + 2 * 16'384 + 2 * 48'000);
    stop_playback_threads(shared);
    decoding.join();
    EXPECT_TRUE(shared.audio_done);
}

} // namespace
} // namespace vorna::platform::playback
