// The extraction engines this machine can offer the content indexer: text
// recognition over the tesseract program and the media tools over ffmpeg
// and ffprobe. Each run is a child process with an argument list (no shell),
// a time limit and an output cap, so a damaged file cannot hang a worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/extract/media_engines.h"
#include "platform/playback/video_frame.h"

namespace vorna::platform {

struct FfmpegPaths {
    std::filesystem::path ffmpeg;
    std::filesystem::path ffprobe;
    bool operator==(const FfmpegPaths&) const = default;
};

// Where the distribution installs its tools; they count as an installed copy
// only while they, and every folder above them, belong to root and no one
// else may write to them.
inline constexpr std::string_view system_tool_folder = "/usr/bin";
// The system folder the lookup trusts: `system_tool_folder`, or in a run with
// its own data folder (VORNA_DATA_DIR) the folder VORNA_DEV_SYSTEM_TOOLS
// names, so a test can run as if the distribution had no FFmpeg. The folder
// named still has to pass the root-ownership check.
std::filesystem::path system_ffmpeg_folder();

// Both tools, never from the search path: from VORNA_FFMPEG (a folder, or
// the ffmpeg file with ffprobe beside it), beside the executable, from the
// verified run copy of the build installed below `base`, else from the system
// folder when root owns it. None unless both are found.
std::optional<FfmpegPaths> find_ffmpeg_tools(const std::filesystem::path& base,
                                             const std::filesystem::path& system_folder = system_ffmpeg_folder());
// ffmpeg alone, the same way (the run copy only when a base is given).
std::optional<std::filesystem::path> find_ffmpeg(const std::optional<std::filesystem::path>& base);

// Whether the folder holds the named tools as root's regular files that only
// root may change, on a chain of such folders up to "/".
bool root_owned_tools(const std::filesystem::path& folder, std::initializer_list<std::string_view> names);

// Both files are still there (following links).
bool ffmpeg_tools_present(const FfmpegPaths& paths);

// What ffprobe says of a file: the durations and the audio streams to decode.
struct MediaProbe {
    std::optional<double> audio;
    std::optional<double> video;
    std::vector<std::uint64_t> audio_streams;
    bool operator==(const MediaProbe&) const = default;
};

// Reads ffprobe's JSON answer; none when it is not one JSON object with a
// "streams" array, or anything but white space follows it.
std::optional<MediaProbe> read_ffprobe_json(std::string_view output);

// The most bytes an audio decode of that length may print.
std::uint64_t decoded_audio_byte_limit(double length_seconds);

class FfmpegMediaTools : public content::MediaTools {
public:
    explicit FfmpegMediaTools(FfmpegPaths paths) : paths_(std::move(paths)) {}

    std::string name() const override { return "ffmpeg"; }
    std::optional<content::MediaDurations> probe(std::string_view path) const override;
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view path, double start_seconds,
                                                          double length_seconds) const override;
    std::optional<std::string> frame_rgb(std::string_view path, double seconds) const override;
    std::optional<std::string> frame_png(std::string_view path, double seconds) const override;
    bool available() const override { return ffmpeg_tools_present(paths_); }
    std::vector<std::string> extra_formats() const override { return {}; }
    std::uint64_t launch_failures() const override;

    const FfmpegPaths& paths() const { return paths_; }
    // ffprobe's answer for the file; none without a tool or a format for it.
    std::optional<MediaProbe> run_ffprobe(std::string_view path) const;

private:
    FfmpegPaths paths_;
};

using playback::VideoFrame;

// Decodes the frame at the time, giving up within 50 ms of the cancel flag
// being set and after 10 seconds; the child is always reaped.
std::optional<VideoFrame> spawn_video_frame_reader(const std::optional<std::filesystem::path>& ffmpeg,
                                                   std::string_view path, const std::atomic<bool>& cancel,
                                                   double seconds);

// A mono 16-bit sine-tone WAV file.
std::string make_test_tone_wav(std::uint32_t sample_rate, double length_seconds, double frequency, float amplitude);

// Changes whenever either tool is installed, removed or replaced (its path,
// size or modification time), so a run can tell its tools changed under it.
std::uint64_t ffmpeg_state_stamp(const FfmpegPaths& paths);

class TesseractRecognizer : public content::TextRecognizer {
public:
    // A recognizer when running "tesseract --version" succeeds; else none.
    static std::shared_ptr<const TesseractRecognizer> detect();

    std::optional<std::string> recognize(std::string_view path) const override;
    std::string name() const override { return "tesseract"; }
};

// The recognizer's output as one line: UTF-8 with invalid bytes replaced,
// white space runs made single spaces, at most 1,400 characters; none when
// nothing is left.
std::optional<std::string> clean_recognized_text(std::string_view output);

} // namespace vorna::platform
