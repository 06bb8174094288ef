// The installed FFmpeg build is never started where it lies. Before a process
// uses it, a background thread copies the programs into a fresh private run
// folder, makes the copies read-only and checks every size and SHA-256 against
// the pinned manifest; only then is that folder handed out. Every handed-out
// run folder is removed when the program ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/update/ffmpeg_manifest.h"

namespace vorna::platform {

inline constexpr std::string_view ffmpeg_tool_name = "ffmpeg";
inline constexpr std::string_view ffmpeg_build_version = "n8.1.3-1018-g945159fc5b";

// One manifest file as found: its size and modification time (none when the
// time is not valid). A missing entry, or one that is not a regular file, is
// none in the snapshot.
struct FfmpegFileState {
    std::uint64_t size = 0;
    std::optional<std::pair<std::int64_t, std::uint32_t>> modified;
    bool operator==(const FfmpegFileState&) const = default;
};
using FfmpegFileSnapshot = std::vector<std::optional<FfmpegFileState>>;

FfmpegFileSnapshot snapshot_ffmpeg_files(const std::filesystem::path& folder,
                                         std::span<const core::FfmpegManifestFile> files);

// A real folder holding exactly the manifest's names (letter case aside) as
// regular files of the manifest's sizes.
bool ffmpeg_folder_matches_manifest(const std::filesystem::path& folder,
                                    std::span<const core::FfmpegManifestFile> files);
// The same, and every file has the manifest's digest.
bool ffmpeg_folder_verified(const std::filesystem::path& folder, std::span<const core::FfmpegManifestFile> files);

// What tests replace: the clock of the run cache, and calls at points of a run
// (after the copies are made, before they are hashed; when it has ended).
struct FfmpegRunSeams {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::uint64_t run_id)> after_copy;
    std::function<void(std::uint64_t run_id)> finished;
};

// The run cache: per install folder, a run in progress, a verified run folder
// or the look of the files that failed. Safe to call from any thread.
class FfmpegRunCopies {
public:
    explicit FfmpegRunCopies(FfmpegRunSeams seams = {});

    // The verified run folder, or none: never blocks on copying. A folder
    // that matches the manifest and has no run (or failed with other files
    // than it has now) starts one on a detached "ffmpeg-run" thread.
    std::optional<std::filesystem::path> check_installed(const std::filesystem::path& install,
                                                         const core::FfmpegManifest& manifest);
    // Drops a failed entry (after a new verified install).
    void forget_failed_run(const std::filesystem::path& install);
    // Drops a running entry of that run id.
    void forget_started_run(const std::filesystem::path& install, std::uint64_t run_id);
    // At exit: no new run is recorded, and every handed-out run folder is removed.
    void remove_all();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The process's run cache.
FfmpegRunCopies& ffmpeg_run_copies();

// The verified run folder of the build installed below the base folder.
std::optional<std::filesystem::path> find_installed_ffmpeg(const std::filesystem::path& base);
std::optional<std::filesystem::path> check_installed_ffmpeg(const std::filesystem::path& install,
                                                            const core::FfmpegManifest& manifest);
void remove_ffmpeg_run_copies();

} // namespace vorna::platform
