#include "core/update/ffmpeg_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "core/digest/sha256.h"

namespace vorna::core {
namespace {

TEST(FfmpegManifest, AnswersTheSixKeysExactly) {
    const char* keys[] = {"windows-x64", "windows-arm64", "linux-x64", "linux-arm64", "macos-arm64", "macos-x64"};
    const std::size_t counts[] = {10, 10, 3, 3, 4, 4};
    ASSERT_EQ(ffmpeg_manifests().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const FfmpegManifest* manifest = ffmpeg_manifest(keys[i]);
        ASSERT_NE(manifest, nullptr) << keys[i];
        EXPECT_EQ(manifest->platform, keys[i]);
        EXPECT_EQ(manifest->files.size(), counts[i]) << keys[i];
        EXPECT_TRUE(is_sha256_hex(manifest->archive_sha256));
        // Every file lies below the archive's top folder: its name without the extension.
        std::string top(manifest->archive_name);
        for (const char* ext : {".zip", ".tar.xz", ".tar.gz"})
            if (top.ends_with(ext)) top.resize(top.size() - std::string_view(ext).size());
        for (const FfmpegManifestFile& file : manifest->files) {
            EXPECT_TRUE(file.archive_path.starts_with(top + "/")) << file.archive_path;
            EXPECT_TRUE(file.archive_path.ends_with("/" + std::string(file.name))) << file.archive_path;
            EXPECT_TRUE(is_sha256_hex(file.sha256)) << file.archive_path;
        }
    }
    for (const char* key : {"Linux-x64", "linux-x86_64", "linux", "", "linux-x64 "})
        EXPECT_EQ(ffmpeg_manifest(key), nullptr) << key;
}

TEST(FfmpegManifest, LinuxTakesTheLicenceAndTheTwoPrograms) {
    const FfmpegManifest* manifest = ffmpeg_manifest("linux-x64");
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->archive_name, "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1.tar.xz");
    ASSERT_EQ(manifest->files.size(), 3u);
    const char* names[] = {"LICENSE.txt", "ffmpeg", "ffprobe"};
    const bool executable[] = {false, true, true};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(manifest->files[i].name, names[i]);
        EXPECT_EQ(manifest->files[i].executable, executable[i]) << names[i];
    }
    EXPECT_EQ(manifest->files[1].archive_path, "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1/bin/ffmpeg");
    const FfmpegManifest* mac = ffmpeg_manifest("macos-x64");
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(mac->files[1].archive_path, "ffmpeg-8.1.4-macos-x64-lgpl/NOTICE.txt");
#if defined(__x86_64__)
    EXPECT_EQ(ffmpeg_platform_key(), "linux-x64");
#endif
    EXPECT_NE(ffmpeg_manifest(ffmpeg_platform_key()), nullptr);
}

} // namespace
} // namespace vorna::core
