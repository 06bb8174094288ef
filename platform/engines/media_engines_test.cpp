// The machine's engines over the real programs: media made by ffmpeg's
// generators, probed, decoded and grabbed; a picture's words read by
// tesseract; stand-in tools (small scripts) for the lookup, the output cap
// and the state stamp.
#include "platform/engines/media_engines.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolderTest;

class MachineEngines : public TempFolderTest {
protected:
    fs::path make(std::vector<std::string> generator_args, std::string_view name) {
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), generator_args.begin(), generator_args.end());
        argv.push_back((temp / name).string());
        const auto result = testing::run_child(argv, {.time_limit = std::chrono::seconds(60)});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return temp / name;
    }
    fs::path script(const std::string& relative, const std::string& body) {
        const fs::path path = temp.write_file(relative, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

TEST_F(MachineEngines, ToolsAreFoundThroughTheOverrideOrTheSearchPath) {
    const fs::path bin = temp.make_folder("ff/bin");
    script("ff/bin/ffmpeg", "exit 0");
    script("ff/bin/ffprobe", "exit 0");
    temp.make_folder("half");
    script("half/ffmpeg", "exit 0");

    ScopedEnv env;
    struct Case {
        std::optional<std::string> override;
        std::optional<fs::path> ffmpeg;
    };
    const Case cases[] = {
        {bin.string(), bin / "ffmpeg"},                   // the folder holding both
        {(bin / "ffmpeg").string(), bin / "ffmpeg"},      // ffmpeg itself, ffprobe beside it
        {(temp / "half").string(), std::nullopt},         // ffprobe missing: no tools
        {(temp / "nowhere").string(), std::nullopt},      // a named place that is not there wins over the path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override.value_or("unset"));
        env.set("VORNA_FFMPEG", c.override);
        const auto found = find_ffmpeg_tools();
        ASSERT_EQ(found.has_value(), c.ffmpeg.has_value());
        if (found) {
            EXPECT_EQ(found->ffmpeg, *c.ffmpeg);
            EXPECT_EQ(found->ffprobe, bin / "ffprobe");
        }
    }
    env.set("VORNA_FFMPEG", std::nullopt);
    env.set("PATH", (temp / "half").string() + ":" + bin.string());
    const auto found = find_ffmpeg_tools();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ffmpeg, temp / "half/ffmpeg");
    EXPECT_EQ(found->ffprobe, bin / "ffprobe");
}

TEST_F(MachineEngines, RealToolsProbeDecodeAndGrabFrames) {
    const auto tools = find_ffmpeg_tools();
    ASSERT_TRUE(tools) << "ffmpeg and ffprobe are test tools of this project";
    const auto clip = make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=3", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest"},
                           "clip.mp4");
    const FfmpegMediaTools media(*tools);
    const auto probe = media.probe(clip.string());
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->has_video);
    EXPECT_TRUE(probe->has_audio);
    EXPECT_NEAR(probe->video_seconds, 3.0, 0.2);

    // Two seconds of 16 kHz mono.
    const auto samples = media.decode_audio(clip.string(), 0.5, 2.0);
    ASSERT_TRUE(samples);
    EXPECT_NEAR(static_cast<double>(samples->size()), 32'000.0, 400.0);
    const auto rgb = media.frame_rgb(clip.string(), 1.0);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->size(), content::tiny_frame_bytes);
    const auto png = media.frame_png(clip.string(), 1.0);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));

    const fs::path text = temp.write_file("plain.txt", "no media here");
    EXPECT_EQ(media.probe(text.string()), std::nullopt);
}

TEST_F(MachineEngines, LongDecodesPassTheDefaultCaptureLimitAndOversizedAnswersAreRefused) {
    const auto tools = find_ffmpeg_tools();
    ASSERT_TRUE(tools);
    const auto tone = make({"-f", "lavfi", "-i", "sine=frequency=300:duration=40"}, "long.wav");
    const FfmpegMediaTools media(*tools);
    // 40 s of samples are 1.28 MB: more than a captured stream keeps unless asked.
    const auto samples = media.decode_audio(tone.string(), 0.0, 40.0);
    ASSERT_TRUE(samples);
    EXPECT_NEAR(static_cast<double>(samples->size()), 640'000.0, 2'000.0);

    // A probe that prints more than any real answer is refused, not cut short.
    const fs::path bin = temp.make_folder("loud");
    script("loud/ffmpeg", "exit 0");
    script("loud/ffprobe", "yes aaaaaaaa | head -c 100000; echo; echo audio,3.0");
    const FfmpegMediaTools loud(FfmpegPaths{bin / "ffmpeg", bin / "ffprobe"});
    EXPECT_EQ(loud.probe(tone.string()), std::nullopt);
}

TEST_F(MachineEngines, StateStampFollowsTheToolsOnDisk) {
    const fs::path bin = temp.make_folder("bin");
    script("bin/ffmpeg", "exit 0");
    script("bin/ffprobe", "exit 0");
    const FfmpegPaths paths{bin / "ffmpeg", bin / "ffprobe"};
    const std::uint64_t first = ffmpeg_state_stamp(paths);
    EXPECT_EQ(ffmpeg_state_stamp(paths), first);
    script("bin/ffprobe.new", "echo replaced; exit 0");
    fs::rename(bin / "ffprobe.new", bin / "ffprobe");
    const std::uint64_t replaced = ffmpeg_state_stamp(paths);
    EXPECT_NE(replaced, first);
    fs::remove(bin / "ffmpeg");
    EXPECT_NE(ffmpeg_state_stamp(paths), replaced);
}

TEST_F(MachineEngines, TesseractReadsThePicturesWords) {
    const auto recognizer = TesseractRecognizer::detect();
    ASSERT_TRUE(recognizer) << "tesseract is a test tool of this project";
    const auto picture = make({"-f", "lavfi", "-i",
                               "color=c=white:s=480x160:d=1,drawtext=fontfile=/usr/share/fonts/truetype/dejavu/"
                               "DejaVuSans-Bold.ttf:text=LANTERN:fontsize=64:fontcolor=black:x=40:y=40",
                               "-frames:v", "1"},
                              "sign.png");
    const auto words = recognizer->recognize(picture.string());
    ASSERT_TRUE(words);
    EXPECT_NE(words->find("LANTERN"), std::string::npos) << *words;
    EXPECT_EQ(recognizer->recognize((temp / "missing.png").string()), std::nullopt);

    ScopedEnv env;
    env.set("PATH", temp.make_folder("empty").string());
    EXPECT_EQ(TesseractRecognizer::detect(), nullptr);
}

} // namespace
} // namespace vorna::platform
