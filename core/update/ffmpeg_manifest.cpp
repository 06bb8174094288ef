#include "core/update/ffmpeg_manifest.h"

#include <array>

namespace vorna::core {

namespace {

struct FfmpegPin {
    std::string_view platform;
    std::string_view entry; // "archive", or the path inside the archive below its top folder
    std::string_view sha256;
    std::uint64_t size;
};

constexpr FfmpegPin ffmpeg_pins[] = {
#include "core/update/ffmpeg_pins.inc"
};

// A table without a row for a manifest entry does not compile: the lookup
// then reaches the throw, which is not a constant expression.
constexpr const FfmpegPin& pin(std::string_view platform, std::string_view entry) {
    for (const FfmpegPin& row : ffmpeg_pins)
        if (row.platform == platform && row.entry == entry) return row;
    throw "the FFmpeg pin table has no row for this entry";
}

constexpr FfmpegManifestFile file(std::string_view platform, std::string_view archive_path, std::string_view entry,
                                  std::string_view name, bool executable) {
    const FfmpegPin& row = pin(platform, entry);
    return {archive_path, name, row.sha256, row.size, executable};
}

constexpr std::array windows_files = {
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/ffmpeg.exe", "bin/ffmpeg.exe", "ffmpeg.exe", true),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/ffprobe.exe", "bin/ffprobe.exe", "ffprobe.exe", true),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/avcodec-62.dll", "bin/avcodec-62.dll", "avcodec-62.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/avdevice-62.dll", "bin/avdevice-62.dll", "avdevice-62.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/avfilter-11.dll", "bin/avfilter-11.dll", "avfilter-11.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/avformat-62.dll", "bin/avformat-62.dll", "avformat-62.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/avutil-60.dll", "bin/avutil-60.dll", "avutil-60.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/swresample-6.dll", "bin/swresample-6.dll", "swresample-6.dll", false),
    file("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1/bin/swscale-9.dll", "bin/swscale-9.dll", "swscale-9.dll", false),
};
constexpr std::array windows_arm_files = {
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/ffmpeg.exe", "bin/ffmpeg.exe", "ffmpeg.exe", true),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/ffprobe.exe", "bin/ffprobe.exe", "ffprobe.exe", true),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/avcodec-62.dll", "bin/avcodec-62.dll", "avcodec-62.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/avdevice-62.dll", "bin/avdevice-62.dll", "avdevice-62.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/avfilter-11.dll", "bin/avfilter-11.dll", "avfilter-11.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/avformat-62.dll", "bin/avformat-62.dll", "avformat-62.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/avutil-60.dll", "bin/avutil-60.dll", "avutil-60.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/swresample-6.dll", "bin/swresample-6.dll", "swresample-6.dll", false),
    file("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1/bin/swscale-9.dll", "bin/swscale-9.dll", "swscale-9.dll", false),
};
constexpr std::array linux_files = {
    file("linux-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("linux-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1/bin/ffmpeg", "bin/ffmpeg", "ffmpeg", true),
    file("linux-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1/bin/ffprobe", "bin/ffprobe", "ffprobe", true),
};
constexpr std::array linux_arm_files = {
    file("linux-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-linuxarm64-lgpl-8.1/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("linux-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-linuxarm64-lgpl-8.1/bin/ffmpeg", "bin/ffmpeg", "ffmpeg", true),
    file("linux-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-linuxarm64-lgpl-8.1/bin/ffprobe", "bin/ffprobe", "ffprobe", true),
};
constexpr std::array macos_arm_files = {
    file("macos-arm64", "ffmpeg-8.1.4-macos-arm64-lgpl/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("macos-arm64", "ffmpeg-8.1.4-macos-arm64-lgpl/NOTICE.txt", "NOTICE.txt", "NOTICE.txt", false),
    file("macos-arm64", "ffmpeg-8.1.4-macos-arm64-lgpl/bin/ffmpeg", "bin/ffmpeg", "ffmpeg", true),
    file("macos-arm64", "ffmpeg-8.1.4-macos-arm64-lgpl/bin/ffprobe", "bin/ffprobe", "ffprobe", true),
};
constexpr std::array macos_files = {
    file("macos-x64", "ffmpeg-8.1.4-macos-x64-lgpl/LICENSE.txt", "LICENSE.txt", "LICENSE.txt", false),
    file("macos-x64", "ffmpeg-8.1.4-macos-x64-lgpl/NOTICE.txt", "NOTICE.txt", "NOTICE.txt", false),
    file("macos-x64", "ffmpeg-8.1.4-macos-x64-lgpl/bin/ffmpeg", "bin/ffmpeg", "ffmpeg", true),
    file("macos-x64", "ffmpeg-8.1.4-macos-x64-lgpl/bin/ffprobe", "bin/ffprobe", "ffprobe", true),
};

constexpr FfmpegManifest manifest(std::string_view platform, std::string_view archive_name,
                                  std::span<const FfmpegManifestFile> files) {
    const FfmpegPin& row = pin(platform, "archive");
    return {platform, archive_name, row.sha256, files, row.size};
}

constexpr std::array manifests = {
    manifest("windows-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-win64-lgpl-shared-8.1.zip", windows_files),
    manifest("windows-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-winarm64-lgpl-shared-8.1.zip", windows_arm_files),
    manifest("linux-x64", "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1.tar.xz", linux_files),
    manifest("linux-arm64", "ffmpeg-n8.1.3-1018-g945159fc5b-linuxarm64-lgpl-8.1.tar.xz", linux_arm_files),
    manifest("macos-arm64", "ffmpeg-8.1.4-macos-arm64-lgpl.tar.gz", macos_arm_files),
    manifest("macos-x64", "ffmpeg-8.1.4-macos-x64-lgpl.tar.gz", macos_files),
};

} // namespace

const FfmpegManifest* ffmpeg_manifest(std::string_view platform_key) {
    for (const FfmpegManifest& entry : manifests)
        if (entry.platform == platform_key) return &entry;
    return nullptr;
}

std::span<const FfmpegManifest> ffmpeg_manifests() { return manifests; }

std::string_view ffmpeg_platform_key() {
#if defined(__x86_64__)
    return "linux-x64";
#elif defined(__aarch64__)
    return "linux-arm64";
#else
    return {};
#endif
}

} // namespace vorna::core
