// The ffmpeg command lines of the system: which input format a media file is
// read as, and every argument list. A media file's path enters a list as its
// own bytes, so a name that is not UTF-8 still reaches the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::platform {

using ToolArguments = std::vector<std::string>;

// The "-f" value for a media file from its extension (MPEG program or
// transport stream told apart from the first bytes); none for other names.
std::optional<std::string_view> ffmpeg_input_format(std::string_view path);

// Seconds in the shortest decimal form that reads back the same, never with
// an exponent ("2", "0.25"), and with exactly three decimals ("12.500").
std::string seconds_shortest(double seconds);
std::string seconds_three_decimals(double seconds);

// The head every playback decoder shares: quiet, two threads, local files and
// pipes only, an input seek when seconds > 0.
ToolArguments ffmpeg_input_args(std::string_view path, std::string_view format, double seconds);
// Interleaved 32-bit float samples of the first audio stream.
ToolArguments playback_audio_args(std::string_view path, std::string_view format, std::uint32_t sample_rate,
                                  double seconds, std::uint16_t channels);

inline constexpr std::uint32_t display_frame_width = 480;
inline constexpr std::uint32_t display_frame_height = 270;
inline constexpr std::size_t display_frame_bytes = std::size_t{display_frame_width} * display_frame_height * 4;

// 480 × 270 BGRA frames, 15 a second, letterboxed on black.
ToolArguments video_frames_args(std::string_view path, std::string_view format, bool single_frame, double seconds);
// One frame: 96 × 54 raw RGB, or a PNG fitting 900 × 900.
ToolArguments still_frame_args(std::string_view path, bool rgb, std::string_view format, double seconds);

// The arguments (after the program) that make a test clip of that length:
// a test picture at 320 × 240, 15 a second, and a 440 Hz tone, MPEG-4 and
// AAC, written over the output.
ToolArguments make_test_video_args(double seconds, std::string_view output);

} // namespace vorna::platform
