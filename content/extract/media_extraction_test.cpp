#include "content/extract/media_extraction.h"

#include <cmath>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "content/extract/sound_fragments.h"
#include "content/extract/video_scenes.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using namespace std::literals;

// Deterministic engines: a video is a list of scenes (one flat colour each)
// over time, and sound is loud wherever `loud_at` says so.
struct FakeTools : MediaTools {
    std::optional<MediaDurations> answer = MediaDurations{};
    std::function<int(double)> scene_at = [](double) { return 0; };
    std::function<bool(double)> png_fails = [](double) { return false; };
    std::function<bool(double)> loud_at = [](double) { return true; };
    std::function<void()> on_frame = [] {};
    mutable int decodes = 0;

    std::optional<MediaDurations> probe(std::string_view) const override { return answer; }
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view, double start,
                                                          double length) const override {
        ++decodes;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(std::llround(length * 16'000)), 0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (loud_at(start + static_cast<double>(i) / 16'000)) samples[i] = (i % 2) ? 3'000 : -3'000;
        return samples;
    }
    std::optional<std::string> frame_rgb(std::string_view, double seconds) const override {
        on_frame();
        const int scene = scene_at(seconds);
        std::string frame(tiny_frame_bytes, '\0');
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<char>((scene * 37 + static_cast<int>(i % 3) * 80) % 256);
        return frame;
    }
    std::optional<std::string> frame_png(std::string_view, double seconds) const override {
        if (png_fails(seconds)) return std::nullopt;
        return "png scene " + std::to_string(scene_at(seconds));
    }
};

struct FakeEmbedder : Embedder {
    bool media = true;
    mutable std::vector<std::string> media_inputs;
    mutable std::vector<std::string> documents;
    bool supports_media() const override { return media; }
    std::expected<std::vector<float>, std::string> embed_media(MediaInputKind kind,
                                                               std::string_view bytes) const override {
        media_inputs.emplace_back(bytes);
        return std::vector<float>{static_cast<float>(kind), static_cast<float>(bytes.size())};
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        documents.emplace_back(text);
        return std::vector<float>{static_cast<float>(text.size())};
    }
};

struct FakeTranscriber : Transcriber {
    std::string said = "spoken words here";
    mutable int calls = 0;
    std::optional<std::string> transcribe(std::span<const std::int16_t>, const std::atomic<bool>&) const override {
        ++calls;
        return said;
    }
};

// Reads the frame file it is given, so the test sees that the picture reached it.
struct FakeRecognizer : TextRecognizer {
    std::function<std::string(const std::string&)> text_of = [](const std::string& png) { return "Text of " + png; };
    std::optional<std::string> recognize(std::string_view path) const override {
        const std::string png = vorna::testing::read_file(std::string(path));
        if (png.empty()) return std::nullopt;
        return text_of(png);
    }
};

std::atomic<bool> not_cancelled{false};

MediaDurations video_probe(double seconds, bool audio = false) {
    return MediaDurations{.audio = audio ? std::optional(seconds) : std::nullopt, .video = seconds};
}
MediaDurations sound_probe(double seconds) { return MediaDurations{.audio = seconds}; }

std::size_t count_kind(const MediaExtraction& result, FragmentKind kind) {
    return static_cast<std::size_t>(std::count_if(result.fragments.begin(), result.fragments.end(),
                                                  [&](const MediaFragment& f) { return f.kind == kind; }));
}

TEST(MediaTimes, SampleTimesAndSoundWindows) {
    EXPECT_EQ(video_sample_times(2.0), (std::vector<double>{0.8}));
    EXPECT_EQ(video_sample_times(10.0), (std::vector<double>{1.5, 4.5, 7.5}));
    EXPECT_TRUE(video_sample_times(0.0).empty());
    EXPECT_TRUE(video_sample_times(std::nan("")).empty());
    const auto half_hour = video_sample_times(1'800.0);
    EXPECT_EQ(half_hour.size(), 600u);
    EXPECT_DOUBLE_EQ(half_hour[1] - half_hour[0], 3.0);
    const auto hour = video_sample_times(3'600.0);
    EXPECT_EQ(hour.size(), 600u);
    EXPECT_DOUBLE_EQ(hour.front(), 3.0);

    EXPECT_EQ(sound_window_starts(20.0), (std::vector<double>{0.0}));
    EXPECT_EQ(sound_window_starts(25.0), (std::vector<double>{0.0, 5.0}));
    EXPECT_EQ(sound_window_starts(100.0), (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(sound_window_starts(7'200.0).size(), 360u);
    EXPECT_TRUE(sound_window_starts(-1.0).empty());
}

TEST(FrameSignature, GrayLevelsAndCellColors) {
    EXPECT_EQ(frame_signature(std::string(100, '\0')), std::nullopt);
    std::string frame(tiny_frame_bytes, '\0');
    for (std::size_t at = 0; at < frame.size(); at += 3) frame[at] = '\xFF'; // pure red
    const std::size_t last_pixel = (tiny_frame_width * tiny_frame_height - 1) * 3;
    frame[last_pixel] = 0;
    frame[last_pixel + 2] = '\xFF'; // the bottom-right pixel blue
    const auto signature = frame_signature(frame);
    ASSERT_TRUE(signature);
    EXPECT_EQ(static_cast<unsigned char>(signature->gray[0]), 76);       // 0.299 × 255 = 76.2
    EXPECT_EQ(static_cast<unsigned char>(signature->gray.back()), 29);  // 0.114 × 255 = 29.1
    EXPECT_EQ(signature->colors.substr(0, 3), "\xFF\0\0"s);
    // The bottom-right cell holds 13 × 24 pixels (rows 41 to 53), one of them blue.
    EXPECT_EQ(static_cast<unsigned char>(signature->colors[45]), 254); // 311 × 255 / 312 rounds to 254
    EXPECT_EQ(static_cast<unsigned char>(signature->colors[47]), 1);   // 255 / 312 rounds to 1
}

TEST(SoundClips, WavImageAndShortClipLooping) {
    const std::vector<std::int16_t> samples = {1, -2};
    const std::string wav = wav_bytes(samples);
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(wav.substr(0, 16), "RIFF\x28\0\0\0WAVEfmt "s);
    EXPECT_EQ(wav.substr(16, 28), "\x10\0\0\0\x01\0\x01\0\x80\x3E\0\0\0\x7D\0\0\x02\0\x10\0data\x04\0\0\0"s);
    EXPECT_EQ(wav.substr(44), "\x01\0\xFE\xFF"s);

    // Three seconds with quiet edges: the loud core repeats with 0.1 s gaps.
    std::vector<std::int16_t> clip(48'000, 50);
    for (std::size_t i = 16'000; i < 32'000; ++i) clip[i] = 1'000;
    const auto looped = loop_short_clip(clip);
    EXPECT_EQ(looped.size(), 16'000u * 5 + 1'600u * 4);
    EXPECT_EQ(looped[16'000], 0);
    EXPECT_EQ(looped[17'600], 1'000);
    EXPECT_EQ(loop_short_clip(std::vector<std::int16_t>(1'000, 50)).size(), 1'000u);
    EXPECT_EQ(loop_short_clip(std::vector<std::int16_t>(80'000, 500)).size(), 80'000u);
}

TEST(CleanRecognizedText, NormalisesCollapsesAndRejectsTooLittle) {
    struct Case {
        std::string_view in;
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"  ＡＢＣ\t\n 12  ", "ABC 12"},
        {"a-b", std::nullopt},
        {"  ..  ", std::nullopt},
        {"한국어", "한국어"},
        {"x\u3000y z", "x y z"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_recognized_text(c.in), c.out) << c.in;
}

TEST(ExtractMedia, NothingWithoutAProbeAndEmptyWithoutEngines) {
    FakeTools tools;
    tools.answer = std::nullopt;
    EXPECT_FALSE(extract_media({tools}, "x.mp4", true, not_cancelled));
    tools.answer = sound_probe(30.0);
    const auto result = extract_media({tools}, "x.mp3", false, not_cancelled);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->fragments.empty() && result->slots.empty() && !result->text && !result->incomplete);
    EXPECT_EQ(tools.decodes, 0);
}

TEST(ExtractMedia, ScenesAreDistinctFramesAtMostNinetySix) {
    FakeTools tools;
    FakeEmbedder embedder;
    tools.answer = video_probe(600.0); // 200 samples, three seconds apart
    tools.scene_at = [](double t) { return static_cast<int>(t / 3.0); };
    auto many = extract_media({tools, nullptr, &embedder}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(many);
    ASSERT_EQ(count_kind(*many, FragmentKind::video_scene), 96u);
    EXPECT_DOUBLE_EQ(many->fragments.front().seconds, 1.5);
    EXPECT_DOUBLE_EQ(many->fragments.back().seconds, 598.5);
    EXPECT_EQ(many->fragment_windows.size(), 96u);
    EXPECT_EQ(many->slots.back(), (FragmentSlot{FragmentKind::video_scene, 598.5}));

    tools.scene_at = [](double) { return 7; };
    auto still = extract_media({tools, nullptr, &embedder}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->fragments.size(), 1u);
    // A video file with a video stream but no media embedder nor recogniser has no video phase.
    FakeEmbedder text_only;
    text_only.media = false;
    auto none = extract_media({tools, nullptr, &text_only}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->fragments.empty());
}

TEST(ExtractMedia, AFailedFrameGrabMarksIncompleteOnlyWhenEmbedding) {
    FakeTools tools;
    tools.answer = video_probe(9.0);
    tools.scene_at = [](double t) { return static_cast<int>(t); };
    tools.png_fails = [](double t) { return t > 4 && t < 5; };
    FakeEmbedder embedder;
    FakeRecognizer recognizer;
    auto embedded = extract_media({tools, nullptr, &embedder}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(embedded);
    EXPECT_TRUE(embedded->incomplete);
    EXPECT_EQ(embedded->fragments.size(), 2u);
    EXPECT_FALSE(embedded->text);

    auto read = extract_media({tools, &recognizer}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->incomplete);
    EXPECT_TRUE(read->fragments.empty());
    EXPECT_EQ(read->text, "Text of png scene 1\nText of png scene 7");
}

TEST(ExtractMedia, SceneTextsOncePerCaseAndAtMostFortyEight) {
    FakeTools tools;
    FakeRecognizer recognizer;
    tools.answer = video_probe(18.0); // six samples
    tools.scene_at = [](double t) { return static_cast<int>(t); };
    recognizer.text_of = [](const std::string& png) { return png.ends_with("1") || png.ends_with("4") ? "Same Words" : "same WORDS"; };
    auto once = extract_media({tools, &recognizer}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->text, "Same Words");

    tools.answer = video_probe(180.0); // sixty samples, sixty scenes
    recognizer.text_of = [](const std::string& png) { return "words of " + png; };
    auto many = extract_media({tools, &recognizer}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(many && many->text);
    const auto lines = std::count(many->text->begin(), many->text->end(), '\n') + 1;
    EXPECT_EQ(lines, 48);
    EXPECT_TRUE(many->text->starts_with("words of png scene 1\n"));
    EXPECT_TRUE(many->text->ends_with("\nwords of png scene 178"));
}

TEST(ExtractMedia, SceneTextAndTranscriptAreJoined) {
    FakeTools tools;
    FakeRecognizer recognizer;
    FakeTranscriber transcriber;
    tools.answer = video_probe(2.0, true);
    auto result = extract_media({tools, &recognizer, nullptr, &transcriber}, "v.mp4", true, not_cancelled);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "Text of png scene 0\nspoken words here");
}

TEST(ExtractMedia, CancellingDuringTheVideoPhaseGivesTheEmptyResult) {
    FakeTools tools;
    FakeEmbedder embedder;
    std::atomic<bool> cancel{false};
    int frames = 0;
    tools.answer = video_probe(60.0, true);
    tools.scene_at = [](double t) { return static_cast<int>(t); };
    tools.on_frame = [&] {
        if (++frames == 10) cancel = true;
    };
    auto result = extract_media({tools, nullptr, &embedder}, "v.mp4", true, cancel);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->fragments.empty() && result->slots.empty() && !result->text && !result->incomplete);
}

TEST(ExtractMedia, TranscriptionWindowsStopAtTwoHoursAndSkipSilence) {
    FakeTools tools;
    FakeTranscriber transcriber;
    tools.answer = sound_probe(3 * 3'600.0);
    tools.loud_at = [](double t) { return t > 120 && t < 121; }; // only the third minute speaks
    auto result = extract_media({tools, nullptr, nullptr, &transcriber}, "long.mp3", false, not_cancelled);
    ASSERT_TRUE(result);
    EXPECT_EQ(tools.decodes, 120);
    EXPECT_EQ(transcriber.calls, 1);
    EXPECT_EQ(result->text, "spoken words here");
}

TEST(ExtractMedia, SpeechStandsForTheSoundAndLongTranscriptsAreChunked) {
    FakeTools tools;
    FakeEmbedder embedder;
    FakeTranscriber transcriber;
    tools.answer = sound_probe(25.0);
    std::string words;
    while (words.size() < 250) words += words.empty() ? "abcd" : " abcd";
    transcriber.said = words.substr(0, 250); // ends inside a word: 250 characters exactly
    auto short_one = extract_media({tools, nullptr, &embedder, &transcriber}, "s.mp3", false, not_cancelled);
    ASSERT_TRUE(short_one);
    EXPECT_TRUE(short_one->fragments.empty());
    EXPECT_EQ(short_one->slots, (std::vector<FragmentSlot>{{FragmentKind::sound_window, 0.0},
                                                           {FragmentKind::sound_window, 5.0},
                                                           {FragmentKind::transcript_chunk, 0.0}}));

    transcriber.said = words.substr(0, 249) + " x"; // 251 characters of short words
    auto chunked = extract_media({tools, nullptr, &embedder, &transcriber}, "s.mp3", false, not_cancelled);
    ASSERT_TRUE(chunked);
    EXPECT_EQ(count_kind(*chunked, FragmentKind::sound_window), 0u);
    ASSERT_EQ(count_kind(*chunked, FragmentKind::transcript_chunk), 2u);
    EXPECT_EQ(chunked->fragments[0].seconds, 0.0);
    EXPECT_EQ(chunked->fragments[1].seconds, 1.0);
    EXPECT_EQ(chunked->fragment_windows, (std::vector<double>{0.0, 1.0}));
}

TEST(ExtractMedia, ShortSoundIsTrimmedLoopedAndPlacedAtItsFirstLoudChunk) {
    FakeTools tools;
    FakeEmbedder embedder;
    tools.answer = sound_probe(3.0);
    tools.loud_at = [](double t) { return t >= 1.0 && t < 2.0; };
    auto result = extract_media({tools, nullptr, &embedder}, "beep.wav", false, not_cancelled);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->fragments.size(), 1u);
    EXPECT_DOUBLE_EQ(result->fragments[0].seconds, 1.0);
    EXPECT_EQ(result->fragment_windows, (std::vector<double>{0.0}));
    ASSERT_EQ(embedder.media_inputs.size(), 1u);
    EXPECT_GE((embedder.media_inputs[0].size() - 44) / 2, 80'000u);

    tools.loud_at = [](double) { return false; };
    auto silent = extract_media({tools, nullptr, &embedder}, "quiet.wav", false, not_cancelled);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->fragments.empty());
    EXPECT_EQ(silent->slots, (std::vector<FragmentSlot>{{FragmentKind::sound_window, 0.0}}));
}

} // namespace
} // namespace vorna::content
