#include "platform/engine_worker/speech_steps.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vorna::platform {
namespace {

using Segments = std::vector<SpeechSegment>;

TEST(SpeechGate, LetsThroughOnlyASecondOfSpeechWithHalfASecondOfStrongFrames) {
    // Three seconds of sound in 100 frames of 0.03 s.
    const auto frames = [](int strong) {
        std::vector<float> probabilities(100, 0.5f);
        std::fill_n(probabilities.begin(), strong, 0.8f);
        return probabilities;
    };
    const struct {
        const char* what;
        Segments segments;
        std::vector<float> probabilities;
        bool speech;
    } cases[] = {
        {"0.9 s of speech", {{0.0, 0.5}, {1.0, 1.4}}, frames(100), false},
        {"exactly one second", {{0.5, 1.5}}, frames(100), true},
        {"strong frames for 0.48 s", {{0.0, 3.0}}, frames(16), false},
        {"strong frames for 0.51 s", {{0.0, 3.0}}, frames(17), true},
        {"a negative length counts as nothing, not against", {{0.0, 1.0}, {3.0, 2.5}}, frames(100), true},
        {"a negative length adds nothing", {{0.0, 0.9}, {2.0, 1.0}}, frames(100), false},
        {"no probabilities", {{0.0, 3.0}}, {}, false},
        {"no segments", {}, frames(100), false},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_gate(c.segments, c.probabilities, 48'000), c.speech) << c.what;
}

TEST(SpeechBuffer, FeedsTheStretchesWithTrailingSoundAndSilenceBetween) {
    // Three seconds whose samples count up, so every piece shows where it came from.
    std::vector<float> sound(48'000);
    std::iota(sound.begin(), sound.end(), 1.0f);
    const auto part = [&](std::size_t from, std::size_t to) {
        return std::vector<float>(sound.begin() + static_cast<std::ptrdiff_t>(from),
                                  sound.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const auto joined = [](std::vector<std::vector<float>> pieces) {
        std::vector<float> all;
        for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
        return all;
    };
    const std::vector<float> gap(1'600, 0.0f);
    const struct {
        const char* what;
        Segments segments;
        std::vector<float> buffer;
    } cases[] = {
        {"two stretches: 0.1 s more of the first, silence, the second as it is",
         {{0.5, 1.0}, {2.0, 2.5}},
         joined({part(8'000, 17'600), gap, part(32'000, 40'000)})},
        {"a last segment past the end is cut at the last sample", {{2.0, 5.0}}, part(32'000, 48'000)},
        {"the trailing sound of a stretch before the end is cut too", {{2.5, 2.95}, {2.97, 3.5}},
         joined({part(40'000, 48'000), gap, part(47'520, 48'000)})},
        {"a start before the sound counts from its first sample", {{-0.5, 0.5}}, part(0, 8'000)},
        // 62.5 and 312.5 samples.
        {"halves round away from zero", {{0.00390625, 0.01953125}}, part(63, 313)},
        {"a stretch left empty is skipped, and no silence is added for it",
         {{0.5, 1.0}, {3.2, 4.0}},
         part(8'000, 17'600)},
        {"nothing left", {{1.0, 1.0}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(speech_buffer(c.segments, sound), c.buffer) << c.what;
}

TEST(JoinTranscript, TrimsTheSegmentsLeavesOutEmptyOnesAndRepairsTheirBytes) {
    const std::vector<std::optional<std::string>> texts = {
        " Hello there. ", std::nullopt, "", " \t\n", "\xe3\x80\x80\xeb\xa7\x90\xc2\xa0", "broken \xff byte",
    };
    EXPECT_EQ(join_transcript(texts), "Hello there. \xeb\xa7\x90 broken \xef\xbf\xbd byte");
    EXPECT_EQ(join_transcript(std::vector<std::optional<std::string>>{std::nullopt, " "}), "");
}

TEST(SpeechSamples, BecomeFloatsOfOneIn32768) {
    const std::vector<std::int16_t> samples = {0, 1, -32768, 32767, 16384};
    EXPECT_EQ(speech_samples_as_floats(samples),
              (std::vector<float>{0.0f, 1.0f / 32768, -1.0f, 32767.0f / 32768, 0.5f}));
}

} // namespace
} // namespace vorna::platform
