#include "platform/media/ffmpeg_commands.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

// An MPEG file whose sync bytes (0x47) recur at the stride from the offset.
std::string mpeg_bytes(std::size_t stride, std::size_t offset) {
    std::string bytes(1028, '\0');
    for (std::size_t at = offset; at < bytes.size(); at += stride) bytes[at] = 0x47;
    return bytes;
}

TEST(FfmpegInputFormat, ExtensionsAndMpegSniffing) {
    testing::TempFolder temp;
    struct Case {
        std::string path;
        std::optional<std::string_view> format;
    };
    const Case cases[] = {
        {"/m/Clip.MP4", "mov"},
        {"/m/.mp4", std::nullopt},
        {"/m/archive.tar.gz", std::nullopt},
        {"/m/trailing.", std::nullopt},
        {"/m/..", std::nullopt},
        {"/m/", std::nullopt},
        {"voice.opus", "ogg"},
        {"/m/song.WMA", "asf"},
        {"/m/film.webm", "matroska"},
        {"/m/name.\xff", std::nullopt},
        {temp.write_file("ts188.mpg", mpeg_bytes(188, 5)).string(), "mpegts"},
        {temp.write_file("ts192.MPEG", mpeg_bytes(192, 191)).string(), "mpegts"},
        {temp.write_file("ts204.mpg", mpeg_bytes(204, 0)).string(), "mpegts"},
        {temp.write_file("ps.mpg", std::string("\0\0\1\xba", 4) + std::string(2000, 'x')).string(), "mpeg"},
        {temp.write_file("short.mpg", mpeg_bytes(188, 0).substr(0, 376)).string(), "mpeg"},
        {(temp / "missing.mpg").string(), "mpeg"},
    };
    for (const Case& c : cases) EXPECT_EQ(ffmpeg_input_format(c.path), c.format) << c.path;
}

TEST(FfmpegCommandLines, NumberFormsAndEveryListByteForByte) {
    EXPECT_EQ(seconds_shortest(2.0), "2");
    EXPECT_EQ(seconds_shortest(0.25), "0.25");
    EXPECT_EQ(seconds_shortest(0.1), "0.1");
    EXPECT_EQ(seconds_shortest(1e-7), "0.0000001");
    EXPECT_EQ(seconds_three_decimals(12.5), "12.500");
    EXPECT_EQ(seconds_three_decimals(3.0), "3.000");

    // A path that is not UTF-8 keeps its own bytes.
    const std::string path = "/m/caf\xe9.mp4";
    const ToolArguments head = {"-hide_banner", "-nostdin", "-nostats",        "-v",         "info",
                                "-threads",     "2",        "-filter_threads", "1",          "-protocol_whitelist",
                                "file,pipe"};
    auto with = [](ToolArguments list, std::initializer_list<std::string> more) {
        list.insert(list.end(), more);
        return list;
    };
    EXPECT_EQ(ffmpeg_input_args(path, "mov", 0), with(head, {"-f", "mov", "-i", path}));
    EXPECT_EQ(ffmpeg_input_args(path, "mov", 12.5), with(head, {"-ss", "12.500", "-f", "mov", "-i", path}));
    EXPECT_EQ(playback_audio_args(path, "mov", 48000, 1.25, 2),
              with(head, {"-ss", "1.250", "-f", "mov", "-i", path, "-map", "0:a:0", "-vn", "-sn", "-dn", "-ac", "2",
                          "-ar", "48000", "-f", "f32le", "pipe:1"}));
    const std::string fit =
        "fps=15,scale=480:270:force_original_aspect_ratio=decrease:flags=bilinear,format=bgra,pad=480:270:(ow-iw)/"
        "2:(oh-ih)/2:black";
    EXPECT_EQ(video_frames_args(path, "matroska", false, 0),
              with(head, {"-f", "matroska", "-i", path, "-map", "0:v:0", "-an", "-sn", "-dn", "-vf", fit, "-pix_fmt",
                          "bgra", "-f", "rawvideo", "pipe:1"}));
    EXPECT_EQ(video_frames_args(path, "matroska", true, 2),
              with(head, {"-ss", "2.000", "-f", "matroska", "-i", path, "-map", "0:v:0", "-an", "-sn", "-dn",
                          "-frames:v", "1", "-vf", fit, "-pix_fmt", "bgra", "-f", "rawvideo", "pipe:1"}));
    const ToolArguments still = {"-v", "error", "-nostdin", "-threads", "2", "-protocol_whitelist", "file,pipe", "-ss",
                                 "0", "-f", "avi", "-i", path, "-map", "0:v:0", "-frames:v", "1", "-an", "-sn", "-dn",
                                 "-vf"};
    EXPECT_EQ(still_frame_args(path, true, "avi", 0),
              with(still, {"scale=96:54", "-pix_fmt", "rgb24", "-f", "rawvideo", "pipe:1"}));
    EXPECT_EQ(still_frame_args(path, false, "avi", 0),
              with(still, {"scale=900:900:force_original_aspect_ratio=decrease", "-c:v", "png", "-f", "image2pipe",
                           "pipe:1"}));
}

} // namespace
} // namespace vorna::platform
