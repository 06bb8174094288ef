// Installing the pinned FFmpeg build for this user below the data folder:
// the archive is downloaded with curl and its digest checked, only the
// manifest's files are taken out and checked, and one rename that never
// replaces anything puts the staged folder in place. A folder already at the
// install path is never replaced or repaired.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/component_states.h"
#include "core/update/ffmpeg_manifest.h"
#include "platform/media/curl_download.h"

namespace vorna::platform {

// Gets Downloading (many times, ending at the total) and Verifying (once).
using FfmpegInstallProgress = std::function<void(const core::FfmpegInstallState&)>;
using FfmpegInstallResult = std::expected<std::filesystem::path, core::FfmpegInstallState>;

// Installs below the base folder (the data folder); the install folder on
// success. Blocks: run it off the main thread.
FfmpegInstallResult install_ffmpeg(const std::filesystem::path& base, const std::atomic<bool>& cancel,
                                   const FfmpegInstallProgress& progress);

// One install: where, what, from where, and with which curl.
struct FfmpegInstallRun {
    std::filesystem::path install_folder;
    const core::FfmpegManifest* manifest = nullptr;
    std::vector<std::string> base_addresses; // each ends with "/"
    std::span<const std::string_view> curl = curl_candidates;
    const std::atomic<bool>* cancel = nullptr;
    FfmpegInstallProgress progress;
};
// The install folder's parent secured below the data folder, then the run.
FfmpegInstallResult install_ffmpeg_into(const FfmpegInstallRun& run);
// The run itself, for an install folder whose parent is secured.
FfmpegInstallResult run_ffmpeg_install(const FfmpegInstallRun& run);

// Whether the pinned build's files are in the install folder below the base
// (names and sizes; nothing is hashed). False without a manifest.
bool ffmpeg_install_present(const std::filesystem::path& base);

} // namespace vorna::platform
