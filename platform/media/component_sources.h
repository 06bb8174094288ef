// Where the optional components come from: the manifest pinned in the build
// and the build's download address, or, in a run with its own data folder,
// the development override that VORNA_DEV_COMPONENTS names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/update/dev_components.h"
#include "core/update/ffmpeg_manifest.h"

namespace vorna::platform {

// The override, read once per process and only while VORNA_DATA_DIR is set;
// a file that cannot be read or is refused is ignored with one log line.
const core::DevComponents& dev_components();
// The override as the environment names it now (what dev_components keeps
// from its first call).
core::DevComponents read_dev_components();

// The FFmpeg manifest of the key: the override's for this platform's key,
// else the pinned one; null when there is none.
const core::FfmpegManifest* active_ffmpeg_manifest(std::string_view platform_key);

// The one download base address of the key (ends with "/"); empty when the
// build has none.
std::string ffmpeg_download_base(std::string_view platform_key);

// The build's own download base address of the key, without the override
// (reads no file); empty when the build has none.
std::string pinned_ffmpeg_download_base(std::string_view platform_key);

// The manifest pins a real archive: a size and a digest other than the
// placeholder of all zeros, which every download would fail against.
bool ffmpeg_manifest_published(const core::FfmpegManifest* manifest);
// FFmpeg can be fetched for the key: a download address and a published
// manifest, the override's where it names them.
bool ffmpeg_downloadable(std::string_view platform_key);
// The same from the build's own settings alone (reads no file).
bool pinned_ffmpeg_downloadable(std::string_view platform_key);

// The model table: the compiled one with the override's rows in place.
const core::ModelTable& active_model_table();
// That table's rows with their sources: the override's rows from its models
// base when it names one.
std::vector<core::ModelDownload> active_model_downloads();

} // namespace vorna::platform
