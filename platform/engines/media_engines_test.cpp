// The machine's engines over the real programs: media made by ffmpeg's
// generators, probed, decoded and grabbed; a picture's words read by
// tesseract; stand-in tools (small scripts) for the lookup, the output cap
// and the state stamp.
#include "platform/engines/media_engines.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <thread>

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
    void SetUp() override {
        // The tools of these tests come from the distribution, named the one
        // way the program takes without an install.
        env.set("VORNA_FFMPEG", "/usr/bin/ffmpeg");
    }
    fs::path make(std::vector<std::string> generator_args, std::string_view name) {
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-y"};
        argv.insert(argv.end(), generator_args.begin(), generator_args.end());
        argv.push_back((temp / name).string());
        const auto result = testing::run_child(argv, {.time_limit = std::chrono::seconds(60)});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return temp / name;
    }
    fs::path script(const std::string& relative, const std::string& body) {
        const fs::path path = temp.write_file(relative, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return path;
    }
    FfmpegMediaTools real_tools() { return FfmpegMediaTools(FfmpegPaths{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"}); }
    ScopedEnv env;
};

TEST_F(MachineEngines, ToolsComeFromTheOverrideTheRunCopyOrRootsFolderNeverThePath) {
    const fs::path bin = temp.make_folder("ff/bin");
    script("ff/bin/ffmpeg", "exit 0");
    script("ff/bin/ffprobe", "exit 0");
    script("half/ffmpeg", "exit 0");
    const fs::path system = temp.make_folder("system/bin");
    script("system/bin/ffmpeg", "exit 0");
    script("system/bin/ffprobe", "exit 0");
    const fs::path base = temp.make_folder("data/explorer");
    const fs::path nowhere = temp / "no-system";

    struct Case {
        const char* name;
        std::optional<std::string> variable;
        fs::path system_folder;
        std::optional<FfmpegPaths> found;
    };
    const Case cases[] = {
        {"a folder holding both", bin.string(), nowhere, FfmpegPaths{bin / "ffmpeg", bin / "ffprobe"}},
        {"the ffmpeg file, ffprobe beside it", (bin / "ffmpeg").string(), nowhere,
         FfmpegPaths{bin / "ffmpeg", bin / "ffprobe"}},
        {"ffprobe missing", (temp / "half").string(), nowhere, std::nullopt},
        // Root's folder only when the test runs as root (CI does).
        {"a missing path falls through to the system folder", (temp / "gone/ffmpeg").string(), system,
         ::geteuid() == 0 ? std::optional(FfmpegPaths{system / "ffmpeg", system / "ffprobe"}) : std::nullopt},
        {"unset, no system folder", std::nullopt, nowhere, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("VORNA_FFMPEG", c.variable);
        EXPECT_EQ(find_ffmpeg_tools(base, c.system_folder), c.found);
    }

    // Tools on the search path alone are never taken.
    env.set("VORNA_FFMPEG", std::nullopt).set("PATH", bin.string());
    EXPECT_EQ(find_ffmpeg_tools(base, nowhere), std::nullopt);
    EXPECT_EQ(find_ffmpeg(base), std::nullopt);
}

TEST_F(MachineEngines, SystemToolsCountOnlyWhileOnlyRootMayChangeThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "root's folders need root to make";
    const fs::path system = temp.make_folder("usr/bin");
    script("usr/bin/ffmpeg", "exit 0");
    script("usr/bin/ffprobe", "exit 0");
    EXPECT_TRUE(root_owned_tools(system, {"ffmpeg", "ffprobe"}));
    EXPECT_FALSE(root_owned_tools(system, {"ffmpeg", "ffplay"}));

    ::chmod(system.c_str(), 0775);
    EXPECT_FALSE(root_owned_tools(system, {"ffmpeg"}));
    ::chmod(system.c_str(), 0755);
    ::chmod((system / "ffprobe").c_str(), 0757);
    EXPECT_FALSE(root_owned_tools(system, {"ffprobe"}));
    ::chmod((system / "ffprobe").c_str(), 0755);
    ASSERT_EQ(::chown((system / "ffmpeg").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(root_owned_tools(system, {"ffmpeg"}));
    ASSERT_EQ(::chown((system / "ffmpeg").c_str(), 0, 0), 0);
    fs::rename(system / "ffmpeg", system / "ffmpeg.real");
    fs::create_symlink(system / "ffmpeg.real", system / "ffmpeg");
    EXPECT_FALSE(root_owned_tools(system, {"ffmpeg"}));
    ASSERT_EQ(::chown(temp.path().c_str(), 65534, 65534), 0); // an ancestor of the folder
    EXPECT_FALSE(root_owned_tools(system, {"ffprobe"}));
    ASSERT_EQ(::chown(temp.path().c_str(), 0, 0), 0);
    // The distribution's own tools qualify as installed here.
    EXPECT_TRUE(root_owned_tools(system_tool_folder, {"ffmpeg", "ffprobe"}));
}

TEST(FfprobeJson, StreamsAndDurations) {
    auto stream = [](int index, std::string_view type, std::string_view duration, int is_default) {
        std::string text = "{\"index\":" + std::to_string(index) + ",\"codec_type\":\"" + std::string(type) + "\"";
        if (!duration.empty()) text += ",\"duration\":" + std::string(duration);
        return text + ",\"disposition\":{\"default\":" + std::to_string(is_default) + "}}";
    };
    auto answer = [](std::vector<std::string> streams, std::string_view format) {
        std::string text = "{\"streams\":[";
        for (std::size_t i = 0; i < streams.size(); ++i) text += (i ? "," : "") + streams[i];
        return text + "],\"format\":{" + std::string(format) + "}}\n";
    };
    struct Case {
        const char* name;
        std::string json;
        std::optional<MediaProbe> probe;
    };
    const Case cases[] = {
        {"default streams mixed, the longest duration",
         answer({stream(0, "video", "\"4.0\"", 1), stream(1, "audio", "\"2.5\"", 1), stream(2, "audio", "", 0),
                 stream(3, "audio", "3.5", 1)},
                "\"duration\":\"4.1\""),
         MediaProbe{.audio = 3.5, .video = 4.0, .audio_streams = {1, 3}}},
        {"unmarked streams give the first alone",
         answer({stream(0, "audio", "\"1.0\"", 0), stream(1, "audio", "\"9.0\"", 0), stream(2, "audio", "", 0),
                 stream(3, "audio", "", 0), stream(4, "audio", "", 0)},
                ""),
         MediaProbe{.audio = 1.0, .audio_streams = {0}}},
        {"the container's duration stands in",
         answer({stream(0, "audio", "\"N/A\"", 1)}, "\"duration\":\"7.25\""),
         MediaProbe{.audio = 7.25, .audio_streams = {0}}},
        {"cover art has a video duration from the container",
         answer({stream(0, "audio", "\"2.0\"", 1), stream(1, "video", "", 0)}, "\"duration\":\"2.1\""),
         MediaProbe{.audio = 2.0, .video = 2.1, .audio_streams = {0}}},
        {"zero and negative durations count as none",
         answer({stream(0, "audio", "0", 1), stream(1, "video", "-3", 1)}, ""),
         MediaProbe{.audio_streams = {0}}},
        {"text after the document", answer({stream(0, "audio", "1", 1)}, "") + "extra", std::nullopt},
        {"no streams array", "{\"format\":{\"duration\":\"1\"}}", std::nullopt},
        {"not an object", "[1,2]", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ffprobe_json(c.json), c.probe) << c.name;
}

TEST(DecodedAudio, ByteLimitFollowsTheLength) {
    EXPECT_EQ(decoded_audio_byte_limit(0.2), 68'096u);
    EXPECT_EQ(decoded_audio_byte_limit(0), 36'096u);
    EXPECT_EQ(decoded_audio_byte_limit(-4), 36'096u);
    EXPECT_EQ(decoded_audio_byte_limit(std::nan("")), 36'096u);
    EXPECT_EQ(decoded_audio_byte_limit(2.0), 100'096u);
    EXPECT_EQ(decoded_audio_byte_limit(1e300), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(MachineEngines, RealToolsProbeDecodeAndGrabFrames) {
    const auto clip = make({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=3", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest"},
                           "clip.mp4");
    const FfmpegMediaTools media = real_tools();
    EXPECT_EQ(media.name(), "ffmpeg");
    EXPECT_TRUE(media.available());
    const auto probe = media.probe(clip.string());
    ASSERT_TRUE(probe && probe->video && probe->audio);
    EXPECT_NEAR(*probe->video, 3.0, 0.2);

    const auto samples = media.decode_audio(clip.string(), 0.5, 2.0);
    ASSERT_TRUE(samples);
    EXPECT_NEAR(static_cast<double>(samples->size()), 32'000.0, 400.0);
    const auto rgb = media.frame_rgb(clip.string(), 1.0);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->size(), content::tiny_frame_bytes);
    EXPECT_EQ(media.frame_rgb(clip.string(), 30.0), std::nullopt); // past the end
    const auto png = media.frame_png(clip.string(), 1.0);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));

    // A name outside the table starts nothing; a path that is not UTF-8 is
    // still the same file to both tools.
    const fs::path text = temp.write_file("plain.txt", "no media here");
    EXPECT_EQ(media.probe(text.string()), std::nullopt);
    const fs::path odd = temp / "caf\xe9.mp4";
    fs::copy_file(clip, odd);
    EXPECT_TRUE(media.probe(odd.string()));
    EXPECT_TRUE(media.frame_rgb(odd.string(), 1.0));
}

TEST_F(MachineEngines, StreamChoiceCoverArtAndMpegKinds) {
    const FfmpegMediaTools media = real_tools();
    // Two default streams, 440 Hz and 1 kHz: both are heard in the mix.
    const auto both = make({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                            "sine=frequency=1000:duration=1", "-map", "0", "-map", "1", "-c:a", "pcm_s16le",
                            "-disposition:a:0", "default", "-disposition:a:1", "default"},
                           "two.mkv");
    const auto probe = media.run_ffprobe(both.string());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->audio_streams, (std::vector<std::uint64_t>{0, 1}));
    const auto mixed = media.decode_audio(both.string(), 0, 1);
    ASSERT_TRUE(mixed);
    EXPECT_NEAR(static_cast<double>(mixed->size()), 16'000.0, 200.0);

    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {"-f", "lavfi", "-i", "sine=duration=1"});
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {"-map", std::to_string(i)});
    five.insert(five.end(), {"-c:a", "pcm_s16le"});
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {"-disposition:a:" + std::to_string(i), "0"});
    const auto unmarked = media.run_ffprobe(make(five, "five.mkv").string());
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->audio_streams, (std::vector<std::uint64_t>{0}));

    const auto cover = make({"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i", "color=red:s=64x64:d=1",
                             "-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "aac", "-c:v", "png",
                             "-disposition:v", "attached_pic"},
                            "cover.m4a");
    const auto art = media.probe(cover.string());
    ASSERT_TRUE(art && art->audio && art->video);

    const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=3",
                                            "-c:v", "mpeg2video"};
    auto ts = video;
    ts.insert(ts.end(), {"-f", "mpegts"});
    auto ps = video;
    ps.insert(ps.end(), {"-f", "vob"});
    for (const fs::path& mpeg : {make(ts, "stream.mpg"), make(ps, "program.mpg")}) {
        SCOPED_TRACE(mpeg.filename().string());
        EXPECT_TRUE(media.probe(mpeg.string()));
        EXPECT_TRUE(media.frame_rgb(mpeg.string(), 1.0));
    }
}

TEST_F(MachineEngines, MissingToolsAndOversizedAnswersGiveNothing) {
    const auto tone = make({"-f", "lavfi", "-i", "sine=frequency=300:duration=1"}, "tone.wav");
    const fs::path bin = temp.make_folder("loud");
    script("loud/ffmpeg", "head -c 20000 /dev/zero");
    script("loud/ffprobe", "printf '{\"streams\":[]}'; head -c 300000 /dev/zero | tr '\\0' ' '");
    const FfmpegMediaTools loud(FfmpegPaths{bin / "ffmpeg", bin / "ffprobe"});
    EXPECT_EQ(loud.probe(tone.string()), std::nullopt);
    EXPECT_EQ(loud.frame_rgb((temp / "x.mp4").string(), 0), std::nullopt);

    const FfmpegMediaTools gone(FfmpegPaths{temp / "none/ffmpeg", temp / "none/ffprobe"});
    EXPECT_FALSE(gone.available());
    const std::uint64_t before = gone.launch_failures();
    EXPECT_EQ(gone.probe(tone.string()), std::nullopt);
    EXPECT_EQ(gone.frame_png(tone.string(), 0), std::nullopt);
    EXPECT_EQ(gone.launch_failures(), before + 2);
}

TEST_F(MachineEngines, FrameReaderGivesADisplayFrameAndStopsOnCancel) {
    const auto clip = make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=2"}, "clip.avi");
    std::atomic<bool> cancel{false};
    const auto frame = spawn_video_frame_reader(fs::path("/usr/bin/ffmpeg"), clip.string(), cancel, 1.0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->bgra.size(), 518'400u);
    EXPECT_EQ(frame->width, 480u);
    EXPECT_EQ(frame->height, 270u);
    EXPECT_EQ(spawn_video_frame_reader(std::nullopt, clip.string(), cancel, 1.0), std::nullopt);

    // A reader that never answers: the cancel ends it and its child is gone.
    const fs::path stuck = script("stuck/ffmpeg", "echo $$ > \"$0.pid.new\"; mv \"$0.pid.new\" \"$0.pid\"; exec sleep 1000");
    std::thread canceller([&] {
        (void)testing::wait_for_file(stuck.string() + ".pid");
        cancel = true;
    });
    EXPECT_EQ(spawn_video_frame_reader(stuck, clip.string(), cancel, 1.0), std::nullopt);
    canceller.join();
    const pid_t child = std::stoi(testing::read_file(stuck.string() + ".pid"));
    EXPECT_NE(::kill(child, 0), 0);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(spawn_video_frame_reader(stuck, clip.string(), cancel, 1.0), std::nullopt); // set before the start
}

TEST(TestToneWav, HeaderAndSamples) {
    const std::string empty = make_test_tone_wav(44'100, 0, 440, 0.5f);
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(empty.substr(0, 4), "RIFF");
    EXPECT_EQ(empty.substr(36, 4), "data");
    EXPECT_EQ(empty.substr(40, 4), std::string(4, '\0'));
    const std::string half = make_test_tone_wav(44'100, 0.5, 440, 2.0f);
    EXPECT_EQ(half.size(), 44u + 44'100u);
    auto sample = [&](std::size_t j) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(half[44 + 2 * j]) |
                                         (static_cast<std::uint8_t>(half[45 + 2 * j]) << 8));
    };
    EXPECT_EQ(sample(0), 0);
    // An amplitude over 1 is clamped: the crest is full scale.
    std::int16_t crest = 0;
    for (std::size_t j = 0; j < 200; ++j) crest = std::max(crest, sample(j));
    EXPECT_EQ(crest, 32'767);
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

TEST_F(MachineEngines, TesseractReadsKoreanAndEnglishAndFallsBack) {
    const auto recognizer = TesseractRecognizer::detect();
    ASSERT_TRUE(recognizer) << "tesseract is a test tool of this project";
    EXPECT_EQ(recognizer->name(), "tesseract");
    const auto picture = make({"-f", "lavfi", "-i",
                               "color=c=white:s=900x200:d=1,drawtext=fontfile=/usr/share/fonts/opentype/noto/"
                               "NotoSansCJK-Bold.ttc:text='사과 LANTERN':fontsize=72:fontcolor=black:x=40:y=60",
                               "-frames:v", "1"},
                              "sign.png");
    const auto words = recognizer->recognize(picture.string());
    ASSERT_TRUE(words);
    EXPECT_NE(words->find("LANTERN"), std::string::npos) << *words;
    EXPECT_NE(words->find("사과"), std::string::npos) << *words;
    EXPECT_EQ(recognizer->recognize((temp / "missing.png").string()), std::nullopt);

    // Without the Korean pack the first run still reads the English.
    const fs::path tessdata = temp.make_folder("tessdata");
    fs::create_symlink("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata", tessdata / "eng.traineddata");
    env.set("TESSDATA_PREFIX", tessdata.string());
    const auto english = recognizer->recognize(picture.string());
    ASSERT_TRUE(english);
    EXPECT_NE(english->find("LANTERN"), std::string::npos) << *english;
    env.set("TESSDATA_PREFIX", std::nullopt);

    // A program that refuses the language list gets the second run.
    const fs::path no_languages = temp.make_folder("no-languages");
    temp.write_file("no-languages/tesseract", "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = -l ] && exit 1; done\n"
                                      "printf 'second\\n\\n  run\\f'\n");
    fs::permissions(no_languages / "tesseract", fs::perms::owner_all);
    env.set("PATH", no_languages.string() + ":/usr/bin:/bin");
    EXPECT_EQ(recognizer->recognize(picture.string()), "second run");

    env.set("PATH", temp.make_folder("empty").string());
    EXPECT_EQ(TesseractRecognizer::detect(), nullptr);
}

TEST(RecognizedText, OneLineOfAtMost1400Characters) {
    EXPECT_EQ(clean_recognized_text(" \n\f\t \f"), std::nullopt);
    EXPECT_EQ(clean_recognized_text("line one\n\nline   two\f"), "line one line two");
    EXPECT_EQ(clean_recognized_text("caf\xe9 ok"), "caf\xEF\xBF\xBD ok");
    EXPECT_EQ(clean_recognized_text("a\u3000b\u00a0c"), "a b c");
    std::string long_text;
    for (int i = 0; i < 5000; ++i) long_text += "가";
    const auto cut = clean_recognized_text(long_text);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 1400u * 3);
}

} // namespace
} // namespace vorna::platform
