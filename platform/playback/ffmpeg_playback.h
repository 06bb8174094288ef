// The ffmpeg children of a playback: the sound one and, for a video, the
// pictures one; the media's duration read from ffmpeg's own report, and the
// video child's frames read ahead into the playback's queue.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "platform/media/ffmpeg_commands.h"
#include "platform/mounts/child_process.h"
#include "platform/playback/playback_shared.h"

namespace vorna::platform::playback {

// Starts ffmpeg with no input and its output on a pipe; its diagnostics go to
// a detached thread that looks for the "Duration:" line.
std::expected<ChildProcess, base::OsError> spawn_playback_ffmpeg(const std::filesystem::path& ffmpeg,
                                                                 const ToolArguments& arguments,
                                                                 std::shared_ptr<PlaybackShared> shared);

// The seconds of a "Duration: 00:01:23.45, start: …" line; none for any other line.
std::optional<double> duration_of_report_line(std::string_view line);

// Reads the report line by line until its end, storing the first duration.
void read_ffmpeg_duration(PlaybackShared& shared, base::UniqueFd diagnostics);

// Reads 480 × 270 BGRA frames, 15 a second from `start`, keeping at most 8
// waiting; sets video_done at its end.
std::thread spawn_frame_reader(base::UniqueFd pipe, std::shared_ptr<PlaybackShared> shared, double start);
void read_video_frames(base::UniqueFd pipe, PlaybackShared& shared, double start);

} // namespace vorna::platform::playback
