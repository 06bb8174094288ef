// Taking the pinned FFmpeg build out of its downloaded archive: only the
// manifest's entries are written, each under its installed name, and each is
// checked against its pinned size and digest while it is written. Every other
// entry is skipped unread.
#pragma once

#include <atomic>
#include <expected>
#include <functional>

#include "base/unique_fd.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_source.h"
#include "core/update/component_states.h"
#include "core/update/ffmpeg_manifest.h"
#include "platform/app_env/tool_folders.h"

namespace vorna::platform {

namespace extraction_text {
inline constexpr std::string_view unknown_format = "모르는 압축 형식: ";
inline constexpr std::string_view entry_missing = "항목 없음: ";
} // namespace extraction_text

using InstallStep = std::expected<void, core::FfmpegInstallState>;

// What is done with the data of one entry that a manifest file names.
using ManifestEntrySink = std::function<InstallStep(core::ByteReader& data, const core::FfmpegManifestFile& file)>;

// Walks the archive (its format chosen by the manifest's archive name) and
// hands each manifest file's entry to the sink once; refuses links, folders
// and repeated entries, and a manifest file the archive lacks.
InstallStep walk_ffmpeg_archive(core::ArchiveSource& archive, const core::FfmpegManifest& manifest,
                                const std::atomic<bool>& cancel, const ManifestEntrySink& sink);

// The walk over the open archive file (consumed), writing into `out`.
InstallStep extract_ffmpeg_archive(base::UniqueFd archive, const core::FfmpegManifest& manifest, OwnedFolder& out,
                                   const std::atomic<bool>& cancel);

// Writes one entry as a new file of `out`, synced, mode 0755 or 0644, after
// its size and digest matched the manifest.
InstallStep extract_archive_entry(core::ByteReader& entry, const core::FfmpegManifestFile& file, OwnedFolder& out,
                                  const std::atomic<bool>& cancel);

} // namespace vorna::platform
