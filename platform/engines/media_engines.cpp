#include "platform/engines/media_engines.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/app_env/data_folder.h"
#include "platform/mounts/child_process.h"

namespace vorna::platform {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto tool_time_limit = 30s;
constexpr std::size_t probe_output_limit = 64 * 1024;
constexpr std::size_t png_output_limit = 8 * 1024 * 1024;
constexpr std::size_t recognized_text_limit = 1024 * 1024;

// The program's standard output when it ended by itself with status 0
// within the time limit and printed no more than the limit.
std::optional<std::string> run_tool(std::vector<std::string> argv, std::size_t output_limit,
                                    std::vector<std::string> environment = {}) {
    ChildStart start{.argv = std::move(argv), .environment = std::move(environment)};
    start.error = ChildStart::Stream::null;
    // One byte over the limit is kept, so that an answer cut short is refused.
    auto run = run_captured(start, std::chrono::steady_clock::now() + tool_time_limit, output_limit + 1);
    if (!run || !run->status || !WIFEXITED(*run->status) || WEXITSTATUS(*run->status) != 0) return std::nullopt;
    if (run->output.size() > output_limit) return std::nullopt;
    return std::move(run->output);
}

std::string seconds_text(double seconds) { return std::to_string(seconds); }

bool is_file_on_disk(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

bool ffmpeg_tools_present(const FfmpegPaths& paths) {
    return is_file_on_disk(paths.ffmpeg) && is_file_on_disk(paths.ffprobe);
}

std::optional<FfmpegPaths> find_ffmpeg_tools() {
    if (const char* named = std::getenv("VORNA_FFMPEG"); named && *named) {
        const fs::path given(named);
        std::error_code error;
        const fs::path folder = fs::is_directory(given, error) ? given : given.parent_path();
        FfmpegPaths paths{fs::is_directory(given, error) ? folder / "ffmpeg" : given, folder / "ffprobe"};
        if (ffmpeg_tools_present(paths)) return paths;
        return std::nullopt;
    }
    auto ffmpeg = find_on_search_path("ffmpeg", true);
    auto ffprobe = find_on_search_path("ffprobe", true);
    if (!ffmpeg || !ffprobe) return std::nullopt;
    return FfmpegPaths{std::move(*ffmpeg), std::move(*ffprobe)};
}

std::optional<content::MediaProbe> FfmpegMediaTools::probe(std::string_view path) const {
    const auto out = run_tool({paths_.ffprobe.string(), "-v", "error", "-show_entries", "stream=codec_type,duration",
                               "-of", "csv=p=0", std::string(path)},
                              probe_output_limit);
    if (!out) return std::nullopt;
    content::MediaProbe probe;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        const double seconds = std::strtod(line.c_str() + comma + 1, nullptr);
        if (line.starts_with("video")) {
            probe.has_video = true;
            probe.video_seconds = seconds;
        } else if (line.starts_with("audio")) {
            probe.has_audio = true;
            probe.audio_seconds = seconds;
        }
    }
    if (!probe.has_audio && !probe.has_video) return std::nullopt;
    return probe;
}

std::optional<std::vector<std::int16_t>> FfmpegMediaTools::decode_audio(std::string_view path, double start,
                                                                         double length) const {
    const auto out = run_tool({paths_.ffmpeg.string(), "-v", "error", "-ss", seconds_text(start), "-t",
                               seconds_text(length), "-i", std::string(path), "-vn", "-ac", "1", "-ar",
                               std::to_string(content::sound_sample_rate), "-f", "s16le", "-"},
                              static_cast<std::size_t>(length * content::sound_sample_rate * 2) + 4096);
    if (!out) return std::nullopt;
    std::vector<std::int16_t> samples(out->size() / 2);
    std::memcpy(samples.data(), out->data(), samples.size() * 2);
    return samples;
}

std::optional<std::string> FfmpegMediaTools::frame_rgb(std::string_view path, double seconds) const {
    auto out = run_tool({paths_.ffmpeg.string(), "-v", "error", "-ss", seconds_text(seconds), "-i", std::string(path),
                         "-frames:v", "1", "-vf", "scale=96:54", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                        content::tiny_frame_bytes);
    if (!out || out->size() != content::tiny_frame_bytes) return std::nullopt;
    return out;
}

std::optional<std::string> FfmpegMediaTools::frame_png(std::string_view path, double seconds) const {
    auto out = run_tool({paths_.ffmpeg.string(), "-v", "error", "-ss", seconds_text(seconds), "-i", std::string(path),
                         "-frames:v", "1", "-vf",
                         "scale='min(900,iw)':'min(900,ih)':force_original_aspect_ratio=decrease", "-f",
                         "image2pipe", "-vcodec", "png", "-"},
                        png_output_limit);
    if (!out || !out->starts_with("\x89PNG\r\n\x1a\n")) return std::nullopt;
    return out;
}

std::uint64_t ffmpeg_state_stamp(const FfmpegPaths& paths) {
    // FNV-1a over what identifies the two files now.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&](std::string_view bytes) {
        for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    };
    for (const fs::path* tool : {&paths.ffmpeg, &paths.ffprobe}) {
        mix(tool->native());
        struct stat info {};
        if (::stat(tool->c_str(), &info) != 0) {
            mix("missing");
            continue;
        }
        mix(std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino));
    }
    return hash;
}

std::shared_ptr<const TesseractRecognizer> TesseractRecognizer::detect() {
    if (!run_tool({"tesseract", "--version"}, probe_output_limit)) return nullptr;
    return std::make_shared<const TesseractRecognizer>();
}

std::optional<std::string> TesseractRecognizer::recognize(std::string_view path) const {
    // One thread per run: the workers already run several at once, and its
    // own parallel recognition is many times slower on a busy machine.
    return run_tool({"tesseract", std::string(path), "stdout", "-l", "eng+kor"}, recognized_text_limit,
                    {"OMP_THREAD_LIMIT=1"});
}

} // namespace vorna::platform
