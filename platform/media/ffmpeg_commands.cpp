#include "platform/media/ffmpeg_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "core/naming/unicode.h"

namespace vorna::platform {

namespace {

struct FormatRow {
    std::string_view extension;
    std::string_view format;
};

constexpr std::array<FormatRow, 20> format_table{{
    {"wav", "wav"},   {"mp3", "mp3"},       {"m4a", "mov"},  {"m4b", "mov"},  {"mp4", "mov"},  {"mov", "mov"},
    {"m4v", "mov"},   {"3gp", "mov"},       {"aac", "aac"},  {"aif", "aiff"}, {"aiff", "aiff"}, {"aifc", "aiff"},
    {"caf", "caf"},   {"flac", "flac"},     {"ogg", "ogg"},  {"opus", "ogg"}, {"wma", "asf"},  {"avi", "avi"},
    {"mkv", "matroska"}, {"webm", "matroska"},
}};

constexpr std::size_t sniff_bytes = 1028;

// Up to the first bytes of the file; nothing when it cannot be opened, what
// came before a read error otherwise.
std::string first_bytes(std::string_view path) {
    const std::string c_path(path);
    base::UniqueFd file(::open(c_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::string bytes;
    if (!file) return bytes;
    std::array<char, sniff_bytes> buffer{};
    while (bytes.size() < sniff_bytes) {
        const ssize_t got = ::read(file.get(), buffer.data(), sniff_bytes - bytes.size());
        if (got <= 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

bool has_sync_stride(std::string_view bytes, std::size_t stride) {
    for (std::size_t i = 0; i < stride; ++i) {
        if (i + 2 * stride >= bytes.size()) return false;
        if (bytes[i] == 0x47 && bytes[i + stride] == 0x47 && bytes[i + 2 * stride] == 0x47) return true;
    }
    return false;
}

std::string_view sniff_mpeg(std::string_view path) {
    const std::string bytes = first_bytes(path);
    for (std::size_t stride : {188u, 192u, 204u})
        if (has_sync_stride(bytes, stride)) return "mpegts";
    return "mpeg";
}

std::string fixed_text(double seconds, std::optional<int> precision) {
    std::array<char, 512> buffer{};
    auto done = precision ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                          std::chars_format::fixed, *precision)
                          : std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds,
                                          std::chars_format::fixed);
    if (done.ec != std::errc()) return "0";
    return std::string(buffer.data(), done.ptr);
}

} // namespace

std::optional<std::string_view> ffmpeg_input_format(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || !base::is_valid_utf8(extension)) return std::nullopt;
    const std::string lower = core::ascii_lower(extension);
    if (lower == "mpg" || lower == "mpeg") return sniff_mpeg(path);
    for (const FormatRow& row : format_table)
        if (row.extension == lower) return row.format;
    return std::nullopt;
}

std::string seconds_shortest(double seconds) { return fixed_text(seconds, std::nullopt); }

std::string seconds_three_decimals(double seconds) { return fixed_text(seconds, 3); }

ToolArguments ffmpeg_input_args(std::string_view path, std::string_view format, double seconds) {
    // One filter thread: the pictures are small, and waking a thread per
    // core for each one cost a playback more than the filtering itself
    // (the decoders' processor time in bench/media_player_bench.cpp; on a
    // 30 s 720p clip turned into 15 pictures a second, about 2.0 s instead
    // of 2.5 s on a 15-core machine).
    ToolArguments args{"-hide_banner", "-nostdin", "-nostats", "-v", "info", "-threads", "2", "-filter_threads", "1",
                       "-protocol_whitelist", "file,pipe"};
    if (seconds > 0) {
        args.emplace_back("-ss");
        args.push_back(seconds_three_decimals(seconds));
    }
    args.insert(args.end(), {"-f", std::string(format), "-i", std::string(path)});
    return args;
}

ToolArguments playback_audio_args(std::string_view path, std::string_view format, std::uint32_t sample_rate,
                                  double seconds, std::uint16_t channels) {
    ToolArguments args = ffmpeg_input_args(path, format, seconds);
    args.insert(args.end(), {"-map", "0:a:0", "-vn", "-sn", "-dn", "-ac", std::to_string(channels), "-ar",
                             std::to_string(sample_rate), "-f", "f32le", "pipe:1"});
    return args;
}

ToolArguments video_frames_args(std::string_view path, std::string_view format, bool single_frame, double seconds) {
    ToolArguments args = ffmpeg_input_args(path, format, seconds);
    args.insert(args.end(), {"-map", "0:v:0", "-an", "-sn", "-dn"});
    if (single_frame) args.insert(args.end(), {"-frames:v", "1"});
    // One bilinear scale that also converts to BGRA, then the border in BGRA,
    // rather than the default bicubic scale and a second conversion after it.
    args.insert(args.end(), {"-vf", "fps=15,scale=480:270:force_original_aspect_ratio=decrease:flags=bilinear,format=bgra,pad=480:270:(ow-iw)/2:(oh-ih)/2:black",
                             "-pix_fmt", "bgra", "-f", "rawvideo", "pipe:1"});
    return args;
}

ToolArguments still_frame_args(std::string_view path, bool rgb, std::string_view format, double seconds) {
    ToolArguments args{"-v", "error", "-nostdin", "-threads", "2", "-protocol_whitelist", "file,pipe", "-ss",
                       seconds_shortest(seconds), "-f", std::string(format), "-i", std::string(path), "-map", "0:v:0",
                       "-frames:v", "1", "-an", "-sn", "-dn", "-vf"};
    if (rgb) {
        args.insert(args.end(), {"scale=96:54", "-pix_fmt", "rgb24", "-f", "rawvideo", "pipe:1"});
    } else {
        args.insert(args.end(),
                    {"scale=900:900:force_original_aspect_ratio=decrease", "-c:v", "png", "-f", "image2pipe", "pipe:1"});
    }
    return args;
}

ToolArguments make_test_video_args(double seconds, std::string_view output) {
    const std::string length = seconds_shortest(seconds);
    return {"-v",  "error", "-f", "lavfi", "-i", "testsrc=duration=" + length + ":size=320x240:rate=15",
            "-f",  "lavfi", "-i", "sine=frequency=440:duration=" + length,
            "-c:v", "mpeg4", "-c:a", "aac", "-shortest", "-y", std::string(output)};
}

} // namespace vorna::platform
