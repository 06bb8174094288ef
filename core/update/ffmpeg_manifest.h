// The pinned FFmpeg build of each platform: which archive to download, what
// it must hash to, and which files to take out of it under which names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorna::core {

struct FfmpegManifestFile {
    std::string_view archive_path; // inside the archive, "/"-separated, below its top folder
    std::string_view name;         // the installed file name
    std::string_view sha256;       // 64 lower-case hexadecimal digits
    std::uint64_t size = 0;
    bool executable = false;
};

struct FfmpegManifest {
    std::string_view platform;
    std::string_view archive_name;
    std::string_view archive_sha256;
    std::span<const FfmpegManifestFile> files;
    std::uint64_t archive_size = 0;
};

// The manifest of an exact platform key ("linux-x64", "macos-arm64", ...);
// null for any other key, letter case included.
const FfmpegManifest* ffmpeg_manifest(std::string_view platform_key);

// Every manifest, in a fixed order.
std::span<const FfmpegManifest> ffmpeg_manifests();

// The key of the platform this program was built for: "linux-" and the
// architecture name ("x64", "arm64"); empty on any other architecture.
std::string_view ffmpeg_platform_key();

} // namespace vorna::core
