#include "platform/engines/media_engines.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/json/json_reader.h"
#include "platform/app_env/data_folder.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/media/ffmpeg_run_copies.h"
#include "platform/media/tool_runner.h"

namespace vorna::platform {

namespace {

namespace fs = std::filesystem;
using core::json::JsonValue;
using namespace std::chrono_literals;

constexpr std::uint64_t probe_output_limit = 262'144;
constexpr std::uint64_t rgb_output_limit = 19'648;
constexpr std::uint64_t png_output_limit = 8'388'608;
constexpr auto probe_time_limit = 30s;
constexpr auto decode_time_limit = 60s;
constexpr auto frame_reader_limit = 10s;

bool is_file_on_disk(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Root's and changeable by root alone: owner 0, no group or other write bit.
bool root_only(const struct stat& st) { return st.st_uid == 0 && (st.st_mode & 022) == 0; }

ChildStart tool_command(const fs::path& tool, std::vector<std::string> args) {
    ChildStart start;
    start.argv.push_back(tool.native());
    start.argv.insert(start.argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    return start;
}

std::optional<double> valid_duration(const JsonValue* value) {
    if (value == nullptr) return std::nullopt;
    double seconds = 0;
    if (value->is_number()) {
        seconds = value->as_double();
    } else if (value->is_string()) {
        const std::string& text = value->as_string();
        const auto done = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (done.ec != std::errc() || done.ptr != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

bool is_codec(const JsonValue& stream, std::string_view type) {
    const JsonValue* codec = stream.find("codec_type");
    return codec != nullptr && codec->is_string() && codec->as_string() == type;
}

bool is_default(const JsonValue& stream) {
    const JsonValue* disposition = stream.find("disposition");
    if (disposition == nullptr || !disposition->is_object()) return false;
    const JsonValue* flag = disposition->find("default");
    if (flag == nullptr) return false;
    if (flag->kind() == JsonValue::Kind::unsigned_integer) return flag->as_unsigned() == 1;
    return false;
}

} // namespace

bool root_owned_tools(const fs::path& folder, std::initializer_list<std::string_view> names) {
    fs::path at = folder;
    while (true) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0) return false;
        // Above the folder a sticky one will do: no one else can move root's entries out of it.
        const bool sticky_above = at != folder && (st.st_mode & S_ISVTX) != 0;
        if (!sticky_above && (st.st_mode & 022) != 0) return false;
        if (at == at.root_path() || !at.has_parent_path()) break;
        at = at.parent_path();
    }
    for (std::string_view name : names) {
        struct stat st{};
        const fs::path tool = folder / name;
        if (::lstat(tool.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !root_only(st)) return false;
    }
    return true;
}

fs::path system_ffmpeg_folder() {
    if (env_value("VORNA_DATA_DIR")) {
        if (auto chosen = nonempty_env("VORNA_DEV_SYSTEM_TOOLS")) return *chosen;
    }
    return fs::path(system_tool_folder);
}

std::optional<FfmpegPaths> find_ffmpeg_tools(const fs::path& base, const fs::path& system_folder) {
    std::optional<fs::path> installed = find_installed_ffmpeg(base);
    // The distribution's tools stand in for an installed copy; the search
    // path never does, so no folder a user can write supplies a tool.
    if (!installed && root_owned_tools(system_folder, {"ffmpeg", "ffprobe"})) installed = system_folder;
    auto ffmpeg = locate_tool_executable({.executable = "ffmpeg",
                                          .override_variable = "VORNA_FFMPEG",
                                          .tool_folder = "ffmpeg",
                                          .install_folder = installed,
                                          .override_names_executable = true});
    if (!ffmpeg) return std::nullopt;
    auto ffprobe = locate_tool_executable({.executable = "ffprobe",
                                           .override_variable = "VORNA_FFMPEG",
                                           .tool_folder = "ffmpeg",
                                           .install_folder = installed,
                                           .override_names_executable = false});
    if (!ffprobe) return std::nullopt;
    return FfmpegPaths{std::move(*ffmpeg), std::move(*ffprobe)};
}

std::optional<fs::path> find_ffmpeg(const std::optional<fs::path>& base) {
    std::optional<fs::path> installed;
    if (base) installed = find_installed_ffmpeg(*base);
    return locate_tool_executable({.executable = "ffmpeg",
                                   .override_variable = "VORNA_FFMPEG",
                                   .tool_folder = "ffmpeg",
                                   .install_folder = installed,
                                   .override_names_executable = true});
}

bool ffmpeg_tools_present(const FfmpegPaths& paths) {
    return is_file_on_disk(paths.ffmpeg) && is_file_on_disk(paths.ffprobe);
}

std::optional<MediaProbe> read_ffprobe_json(std::string_view output) {
    auto document = core::json::parse_json_value_unlocated(output);
    if (!document || !document->is_object()) return std::nullopt;
    const JsonValue* streams = document->find("streams");
    if (streams == nullptr || !streams->is_array()) return std::nullopt;
    std::optional<double> container;
    if (const JsonValue* format = document->find("format"); format != nullptr && format->is_object())
        container = valid_duration(format->find("duration"));

    std::vector<const JsonValue*> audio;
    const JsonValue* video = nullptr;
    for (const JsonValue& stream : streams->as_array()) {
        if (!stream.is_object()) continue;
        if (is_codec(stream, "audio")) audio.push_back(&stream);
        if (video == nullptr && is_codec(stream, "video")) video = &stream;
    }
    std::vector<const JsonValue*> chosen;
    for (const JsonValue* stream : audio)
        if (is_default(*stream)) chosen.push_back(stream);
    if (chosen.empty() && !audio.empty()) chosen.push_back(audio.front());

    MediaProbe probe;
    std::optional<double> longest;
    for (const JsonValue* stream : chosen) {
        const JsonValue* index = stream->find("index");
        if (index != nullptr && index->kind() == JsonValue::Kind::unsigned_integer)
            probe.audio_streams.push_back(index->as_unsigned());
        if (auto seconds = valid_duration(stream->find("duration")); seconds && (!longest || *seconds > *longest))
            longest = seconds;
    }
    if (!probe.audio_streams.empty()) probe.audio = longest ? longest : container;
    if (video != nullptr) {
        const auto seconds = valid_duration(video->find("duration"));
        probe.video = seconds ? seconds : container;
    }
    return probe;
}

std::uint64_t decoded_audio_byte_limit(double length_seconds) {
    constexpr std::uint64_t margin = 36'096;
    constexpr std::uint64_t per_second = 32'000;
    if (!(length_seconds > 0)) return margin;
    const double whole = std::ceil(length_seconds);
    const double most = static_cast<double>((std::numeric_limits<std::uint64_t>::max() - margin) / per_second);
    if (whole >= most) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(whole) * per_second + margin;
}

std::uint64_t FfmpegMediaTools::launch_failures() const { return tool_launch_failures(); }

std::optional<MediaProbe> FfmpegMediaTools::run_ffprobe(std::string_view path) const {
    if (!is_file_on_disk(paths_.ffprobe)) {
        count_tool_launch_failure();
        return std::nullopt;
    }
    const auto format = ffmpeg_input_format(path);
    if (!format) return std::nullopt;
    auto out = run_tool_capture(
        tool_command(paths_.ffprobe,
                     {"-v", "error", "-protocol_whitelist", "file,pipe", "-f", std::string(*format), "-show_entries",
                      "format=duration:stream=codec_type,duration,index:stream_disposition=default", "-of", "json",
                      std::string(path)}),
        probe_output_limit, probe_time_limit);
    if (!out) return std::nullopt;
    return read_ffprobe_json(*out);
}

std::optional<content::MediaDurations> FfmpegMediaTools::probe(std::string_view path) const {
    const auto probe = run_ffprobe(path);
    if (!probe || (!probe->audio && !probe->video)) return std::nullopt;
    return content::MediaDurations{.audio = probe->audio, .video = probe->video};
}

std::optional<std::vector<std::int16_t>> FfmpegMediaTools::decode_audio(std::string_view path, double start,
                                                                         double length) const {
    const auto format = ffmpeg_input_format(path);
    if (!format) return std::nullopt;
    const auto probe = run_ffprobe(path);
    if (!probe) return std::nullopt;
    if (!is_file_on_disk(paths_.ffmpeg)) {
        count_tool_launch_failure();
        return std::nullopt;
    }
    std::vector<std::string> args{"-v", "error", "-nostdin", "-threads", "2", "-protocol_whitelist", "file,pipe",
                                  "-ss", seconds_shortest(start), "-f", std::string(*format), "-i", std::string(path),
                                  "-t", seconds_shortest(length)};
    const auto& streams = probe->audio_streams;
    if (streams.size() >= 2) {
        std::string graph;
        for (const std::uint64_t stream : streams) graph += "[0:" + std::to_string(stream) + "]";
        graph += "amix=inputs=" + std::to_string(streams.size()) + ":normalize=0[mixed]";
        args.insert(args.end(), {"-filter_complex", graph, "-map", "[mixed]"});
    } else if (streams.size() == 1) {
        args.insert(args.end(), {"-map", "0:" + std::to_string(streams.front())});
    } else {
        args.insert(args.end(), {"-map", "0:a:0"});
    }
    args.insert(args.end(),
                {"-vn", "-sn", "-dn", "-ac", "1", "-ar", "16000", "-c:a", "pcm_s16le", "-f", "s16le", "pipe:1"});
    const auto out = run_tool_capture(tool_command(paths_.ffmpeg, std::move(args)), decoded_audio_byte_limit(length),
                                      decode_time_limit);
    if (!out || out->empty() || out->size() % 2 != 0) return std::nullopt;
    std::vector<std::int16_t> samples(out->size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>((*out)[2 * i]);
        const auto high = static_cast<unsigned char>((*out)[2 * i + 1]);
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }
    return samples;
}

std::optional<std::string> FfmpegMediaTools::frame_rgb(std::string_view path, double seconds) const {
    if (!is_file_on_disk(paths_.ffmpeg)) {
        count_tool_launch_failure();
        return std::nullopt;
    }
    const auto format = ffmpeg_input_format(path);
    if (!format) return std::nullopt;
    auto out = run_tool_capture(tool_command(paths_.ffmpeg, still_frame_args(path, true, *format, seconds)),
                                rgb_output_limit, decode_time_limit);
    if (!out || out->size() != content::tiny_frame_bytes) return std::nullopt;
    return out;
}

std::optional<std::string> FfmpegMediaTools::frame_png(std::string_view path, double seconds) const {
    if (!is_file_on_disk(paths_.ffmpeg)) {
        count_tool_launch_failure();
        return std::nullopt;
    }
    const auto format = ffmpeg_input_format(path);
    if (!format) return std::nullopt;
    auto out = run_tool_capture(tool_command(paths_.ffmpeg, still_frame_args(path, false, *format, seconds)),
                                png_output_limit, decode_time_limit);
    if (!out || out->size() < 4 || !out->starts_with("\x89PNG")) return std::nullopt;
    return out;
}

std::optional<VideoFrame> spawn_video_frame_reader(const std::optional<fs::path>& ffmpeg, std::string_view path,
                                                   const std::atomic<bool>& cancel, double seconds) {
    if (!ffmpeg) return std::nullopt;
    const auto format = ffmpeg_input_format(path);
    if (!format || cancel) return std::nullopt;
    ChildStart start = tool_command(*ffmpeg, video_frames_args(path, *format, true, seconds));
    start.output = ChildStart::Stream::piped;
    start.error = ChildStart::Stream::null;
    auto child = ChildProcess::start(start);
    if (!child) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    auto given_up = [&] { return cancel || std::chrono::steady_clock::now() - started >= frame_reader_limit; };

    std::string bytes;
    std::array<char, 65536> chunk{};
    bool failed = false;
    // Read in slices of 50 ms, so a cancel is seen soon.
    while (!failed && child->output().valid()) {
        pollfd ready{.fd = child->output().get(), .events = POLLIN};
        const int polled = ::poll(&ready, 1, 50);
        if (polled < 0 && errno != EINTR) failed = true;
        if (polled <= 0) {
            failed = failed || given_up();
            continue;
        }
        const std::size_t room = std::min(chunk.size(), display_frame_bytes + 1 - bytes.size());
        const ssize_t got = ::read(child->output().get(), chunk.data(), room);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) child->output().reset();
        if (got > 0) bytes.append(chunk.data(), static_cast<std::size_t>(got));
        if (got < 0 || bytes.size() > display_frame_bytes) failed = true;
    }
    std::optional<int> status;
    while (!failed && !status) {
        status = child->wait_until(std::chrono::steady_clock::now() + 10ms);
        if (!status && given_up()) failed = true;
    }
    if (failed) {
        child->kill_and_reap();
        return std::nullopt;
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || bytes.size() != display_frame_bytes) return std::nullopt;
    return VideoFrame{.bgra = std::move(bytes),
                      .seconds = seconds,
                      .width = display_frame_width,
                      .height = display_frame_height};
}

std::string make_test_tone_wav(std::uint32_t sample_rate, double length_seconds, double frequency, float amplitude) {
    const double wanted = std::max(length_seconds, 0.0) * sample_rate;
    const std::uint64_t count = std::isfinite(wanted)
                                    ? static_cast<std::uint64_t>(std::min(std::trunc(wanted), 4'294'967'295.0))
                                    : (wanted > 0 ? 4'294'967'295u : 0u);
    const auto data_size = static_cast<std::uint32_t>(count * 2);
    std::string wav;
    auto u16 = [&](std::uint32_t v) {
        wav.push_back(static_cast<char>(v & 0xff));
        wav.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    wav += "RIFF";
    u32(data_size + 36);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(sample_rate);
    u32(sample_rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(data_size);
    wav.reserve(wav.size() + count * 2);
    for (std::uint64_t j = 0; j < count; ++j) {
        const double angle = static_cast<double>(j) * frequency * 2 * std::numbers::pi / sample_rate;
        const float level = std::clamp(static_cast<float>(std::sin(angle)) * amplitude, -1.0f, 1.0f) * 32'767.0f;
        const auto sample = static_cast<std::int16_t>(std::clamp(level, -32'768.0f, 32'767.0f));
        u16(static_cast<std::uint16_t>(sample));
    }
    return wav;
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

} // namespace vorna::platform
