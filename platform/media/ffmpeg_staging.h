// Bringing the extracted, verified files beside the install folder: into a
// staging folder of a temporary name in the install folder's parent, so that
// placing the install is one rename in one folder. The extraction folder is
// moved there whole when it can be, else the files are copied one by one.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/update/ffmpeg_manifest.h"
#include "platform/app_env/tool_folders.h"

namespace vorna::platform {

namespace staging_text {
inline constexpr std::string_view no_extraction_folder = "풀던 폴더가 없습니다.";
} // namespace staging_text

// The temporary folders of one install run; whatever a slot still holds when
// the run ends is removed.
struct ExtractionFolders {
    std::optional<OwnedFolder> extraction;
    std::optional<OwnedFolder> staged;
};

FolderResult<void> stage_extracted_folder(const SafeFolder& parent, std::string_view temporary_name,
                                          std::span<const core::FfmpegManifestFile> files, ExtractionFolders& folders);

} // namespace vorna::platform
