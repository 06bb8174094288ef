// The install states of the two optional components, the FFmpeg build and
// the semantic search models, as their installers report them, and the sizes
// and percentages their messages show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/os_error.h"

namespace vorna::core {

struct FfmpegInstallState {
    enum class Code : std::uint8_t {
        unsupported_platform = 0,
        cancelled = 1,
        tool_missing = 2,      // text: the tool's name
        download_failed = 3,   // text: the reason
        invalid_file = 4,
        extraction_failed = 5, // text: the reason
        placing_failed = 6,    // text: the reason
        placing_failed_runtime = 7,
        unsafe_folder = 8,     // text: the folder's path
        downloading = 9,       // done, total
        verifying = 10,
        installed = 11,
    };
    Code code = Code::installed;
    std::string text;
    std::optional<base::OsError> reason; // the text as a failure the window says in its language
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    bool failed() const { return code <= Code::unsafe_folder; }
    bool in_progress() const { return code == Code::downloading || code == Code::verifying; }
    // The reason says what the text says (its Korean form is the text).
    bool operator==(const FfmpegInstallState& other) const {
        return code == other.code && text == other.text && done == other.done && total == other.total;
    }
};

// What keeps a semantic model install from finishing.
enum class InstallProblem : std::uint8_t {
    Cancelled = 0,
    NoTool = 1,  // text: the tool's name
    Network = 2, // text: the reason the download failed
    Disk = 3,    // text: the reason the files could not be placed
};

struct SemanticInstallState {
    enum class Kind : std::uint8_t {
        Checking = 0, // preparing the download
        Running = 1,  // downloading: done, total
        Finished = 2,
        NoSpace = 3,  // need, free (in done and total)
        Failed = 4,   // problem, text
    };
    Kind kind = Kind::Checking;
    std::uint64_t done = 0; // bytes done, or bytes needed
    std::uint64_t total = 0; // bytes in all, or bytes free
    InstallProblem problem = InstallProblem::Cancelled;
    std::string text;
    std::optional<base::OsError> reason; // the text as a failure the window says in its language

    bool in_progress() const { return kind == Kind::Checking || kind == Kind::Running; }
    // The reason says what the text says (its Korean form is the text).
    bool operator==(const SemanticInstallState& other) const {
        return kind == other.kind && done == other.done && total == other.total && problem == other.problem &&
               text == other.text;
    }
};

// State of the semantic model files.
enum class SemanticAvailability : std::uint8_t {
    no_data_folder = 0,
    unsupported = 1,
    installed = 2,
    without_image_audio = 3,
    without_transcription = 4,
    download_required = 5,
};

// Whole MiB (2^20 bytes).
std::uint64_t mib_floor_min1(std::uint64_t bytes);
std::uint64_t mib_floor(std::uint64_t bytes);
std::uint64_t mib_ceil(std::uint64_t bytes);
// done x 100 / total rounded down, at most 100; 0 when the total is 0.
std::uint8_t download_percent(std::uint64_t done, std::uint64_t total);

} // namespace vorna::core
