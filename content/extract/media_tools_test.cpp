// Media extraction end to end with the real tools: media made by ffmpeg's
// generators, probed, decoded and grabbed through ffmpeg and ffprobe, and
// scene text read by tesseract. The engines here are the tests' own: argument
// lists without a shell, a time limit per run, and an output cap checked on
// every answer.
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "content/extract/media_extraction.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;
using vorna::testing::run_child;

constexpr std::size_t png_output_limit = 8 * 1024 * 1024;

std::optional<std::string> run_tool(const std::vector<std::string>& argv, std::size_t output_limit) {
    const auto result = run_child(argv, {.time_limit = std::chrono::seconds(30)});
    if (result.exit_code != 0 || result.out.size() > output_limit) return std::nullopt;
    return result.out;
}

std::string seconds_text(double seconds) { return std::to_string(seconds); }

struct FfmpegTools : MediaTools {
    std::optional<MediaDurations> probe(std::string_view path) const override {
        const auto out = run_tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of",
                                   "csv=p=0", std::string(path)},
                                  64 * 1024);
        if (!out) return std::nullopt;
        MediaDurations probe;
        std::istringstream lines(*out);
        for (std::string line; std::getline(lines, line);) {
            const auto comma = line.find(',');
            if (comma == std::string::npos) continue;
            const double seconds = std::strtod(line.c_str() + comma + 1, nullptr);
            if (line.starts_with("video")) probe.video = seconds;
            if (line.starts_with("audio")) probe.audio = seconds;
        }
        if (!probe.audio && !probe.video) return std::nullopt;
        return probe;
    }
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view path, double start,
                                                          double length) const override {
        const auto out = run_tool({"ffmpeg", "-v", "error", "-ss", seconds_text(start), "-t", seconds_text(length),
                                   "-i", std::string(path), "-vn", "-ac", "1", "-ar", "16000", "-f", "s16le", "-"},
                                  static_cast<std::size_t>(length * 32'000) + 4096);
        if (!out) return std::nullopt;
        std::vector<std::int16_t> samples(out->size() / 2);
        std::memcpy(samples.data(), out->data(), samples.size() * 2);
        return samples;
    }
    std::optional<std::string> frame_rgb(std::string_view path, double seconds) const override {
        auto out = run_tool({"ffmpeg", "-v", "error", "-ss", seconds_text(seconds), "-i", std::string(path),
                             "-frames:v", "1", "-vf", "scale=96:54", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                            tiny_frame_bytes);
        if (!out || out->size() != tiny_frame_bytes) return std::nullopt;
        return out;
    }
    std::optional<std::string> frame_png(std::string_view path, double seconds) const override {
        auto out = run_tool({"ffmpeg", "-v", "error", "-ss", seconds_text(seconds), "-i", std::string(path),
                             "-frames:v", "1", "-vf",
                             "scale='min(900,iw)':'min(900,ih)':force_original_aspect_ratio=decrease", "-f",
                             "image2pipe", "-vcodec", "png", "-"},
                            png_output_limit);
        if (!out || !out->starts_with("\x89PNG\r\n\x1a\n")) return std::nullopt;
        return out;
    }
};

struct TesseractRecognizer : TextRecognizer {
    std::optional<std::string> recognize(std::string_view path) const override {
        // One thread: its parallel recognition is many times slower on a busy machine.
        const auto result = run_child({"tesseract", std::string(path), "stdout", "-l", "eng+kor"},
                                      {.time_limit = std::chrono::seconds(30), .extra_environment = {"OMP_THREAD_LIMIT=1"}});
        if (result.exit_code != 0 || result.out.size() > 1024 * 1024) return std::nullopt;
        return result.out;
    }
};

// Pictures and sound are "embedded" as their size; what counts here is
// which inputs reach the embedder.
struct CountingEmbedder : Embedder {
    mutable std::vector<MediaInputKind> media_kinds;
    bool supports_media() const override { return true; }
    std::expected<std::vector<float>, std::string> embed_media(MediaInputKind kind,
                                                               std::string_view bytes) const override {
        if (bytes.empty() || bytes.size() > media_embed_input_limit) return std::unexpected("input size");
        media_kinds.push_back(kind);
        return std::vector<float>{static_cast<float>(bytes.size())};
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        return std::vector<float>{static_cast<float>(text.size())};
    }
};

struct SilenceListener : Transcriber {
    mutable int calls = 0;
    std::optional<std::string> transcribe(std::span<const std::int16_t>, const std::atomic<bool>&) const override {
        ++calls;
        return std::nullopt;
    }
};

class RealMediaTools : public TempFolderTest {
protected:
    std::filesystem::path make(std::vector<std::string> generator_args, std::string_view name) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), generator_args.begin(), generator_args.end());
        argv.push_back((temp / name).string());
        const auto result = run_child(argv, {.time_limit = std::chrono::seconds(60)});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return temp / name;
    }
    std::atomic<bool> cancel{false};
    FfmpegTools tools;
};

std::string drawn_scene(std::string_view color, std::string_view word, std::string_view ink) {
    return "color=c=" + std::string(color) +
           ":s=320x180:d=4,drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text=" +
           std::string(word) + ":fontsize=48:fontcolor=" + std::string(ink) + ":x=40:y=60";
}

TEST_F(RealMediaTools, ThreeStaticScenesGiveThreeSceneFragmentsAndTheirWords) {
    const auto video = make({"-f", "lavfi", "-i", drawn_scene("white", "HARBOR", "black"), "-f", "lavfi", "-i",
                             drawn_scene("navy", "LANTERN", "white"), "-f", "lavfi", "-i",
                             drawn_scene("yellow", "MEADOW", "black"), "-filter_complex",
                             "[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]", "-map", "[v]", "-c:v", "libx264", "-pix_fmt",
                             "yuv420p"},
                            "scenes.mp4");
    CountingEmbedder embedder;
    TesseractRecognizer recognizer;
    const auto result = extract_media({tools, &recognizer, &embedder}, video.string(), true, cancel);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->fragments.size(), 3u);
    EXPECT_EQ(result->fragments[0].seconds, 1.5);
    EXPECT_EQ(result->fragments[1].seconds, 4.5);
    EXPECT_EQ(result->fragments[2].seconds, 10.5);
    EXPECT_FALSE(result->incomplete);
    ASSERT_TRUE(result->text);
    EXPECT_EQ(*result->text, "HARBOR\nLANTERN\nMEADOW");
}

TEST_F(RealMediaTools, ToneIsEmbeddedAndSilenceNeverReachesAnEngine) {
    const auto tone = make({"-f", "lavfi", "-i", "sine=frequency=440:duration=3"}, "tone.wav");
    const auto quiet = make({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "25"}, "quiet.wav");
    CountingEmbedder embedder;
    SilenceListener listener;

    const auto sound = extract_media({tools, nullptr, &embedder}, tone.string(), false, cancel);
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->fragments.size(), 1u);
    EXPECT_EQ(sound->fragments[0].kind, FragmentKind::sound_window);
    EXPECT_EQ(embedder.media_kinds, (std::vector<MediaInputKind>{MediaInputKind::sound}));

    const auto silence = extract_media({tools, nullptr, &embedder, &listener}, quiet.string(), false, cancel);
    ASSERT_TRUE(silence);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(silence->fragments.empty());
    EXPECT_FALSE(silence->text);
    EXPECT_EQ(silence->slots.size(), 2u); // windows at 0 and 5: silent, so only their slots
    EXPECT_EQ(embedder.media_kinds.size(), 1u);

    EXPECT_FALSE(extract_media({tools}, temp.write_file("not-media.mp4", "plain words").string(), true, cancel));
}

} // namespace
} // namespace vorna::content
