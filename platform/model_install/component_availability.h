// What the optional search components lack on disk: the semantic search
// models in the data folder's explorer folder, and the pinned FFmpeg build.
// Both read the disk: call them off the window thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/update/component_states.h"
#include "core/update/model_table.h"

namespace vorna::platform {

struct SemanticModelsState {
    core::SemanticAvailability code = core::SemanticAvailability::no_data_folder;
    std::uint64_t bytes = 0; // still to download
    // Every missing file has a digest and a source in this build: only then
    // is the download offered.
    bool downloadable = false;
    bool operator==(const SemanticModelsState&) const = default;
};

// The models by the quick check (a real file of the expected size); no data
// folder gives no_data_folder with 0 bytes.
SemanticModelsState semantic_models_state();
// The same against the given rows and their sources (the other reads this run's).
SemanticModelsState semantic_models_state(const std::vector<core::ModelDownload>& downloads);

// The archive size when FFmpeg must be downloaded; none when both tools are
// found, the pinned build is in place, there is no manifest for this
// platform or no data folder.
std::optional<std::uint64_t> ffmpeg_download_needed();
// The build (or the development override) names where FFmpeg is downloaded
// from and pins the archive it must be.
bool ffmpeg_download_configured();

} // namespace vorna::platform
