// The extraction engines this machine can offer the content indexer: text
// recognition over the tesseract program and the media tools over ffmpeg
// and ffprobe. Each run is a child process with an argument list (no shell),
// a time limit and an output cap, so a damaged file cannot hang a worker.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "content/extract/media_engines.h"

namespace vorna::platform {

struct FfmpegPaths {
    std::filesystem::path ffmpeg;
    std::filesystem::path ffprobe;
};

// The `VORNA_FFMPEG` override (the ffmpeg executable or the folder holding
// both), else the programs on the search path; none when either is missing.
std::optional<FfmpegPaths> find_ffmpeg_tools();
// Both files are still there (following links).
bool ffmpeg_tools_present(const FfmpegPaths& paths);

class FfmpegMediaTools : public content::MediaTools {
public:
    explicit FfmpegMediaTools(FfmpegPaths paths) : paths_(std::move(paths)) {}

    std::optional<content::MediaProbe> probe(std::string_view path) const override;
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view path, double start_seconds,
                                                          double length_seconds) const override;
    std::optional<std::string> frame_rgb(std::string_view path, double seconds) const override;
    std::optional<std::string> frame_png(std::string_view path, double seconds) const override;

    const FfmpegPaths& paths() const { return paths_; }

private:
    FfmpegPaths paths_;
};

// Changes whenever either tool is installed, removed or replaced (its path,
// size or modification time), so a run can tell its tools changed under it.
std::uint64_t ffmpeg_state_stamp(const FfmpegPaths& paths);

class TesseractRecognizer : public content::TextRecognizer {
public:
    // A recognizer when running "tesseract --version" succeeds; else none.
    static std::shared_ptr<const TesseractRecognizer> detect();

    std::optional<std::string> recognize(std::string_view path) const override;
};

} // namespace vorna::platform
