// A pinned-looking FFmpeg build for the install tests: copies of the
// distribution's own ffmpeg and ffprobe (dynamically linked, so an installed
// copy really runs) and a LICENSE.txt below the build's top folder, packed by
// tar and xz (or gzip, bzip2, zip), with the manifest that pins them and the
// development override file that points the program at a test server.
#pragma once

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/update/ffmpeg_manifest.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::testing {

inline constexpr std::string_view ffmpeg_fixture_top = "ffmpeg-n8.1.3-1018-g945159fc5b-linux64-lgpl-8.1";

// A manifest that owns its texts; never copied or moved once made.
struct OwnedFfmpegManifest {
    std::deque<std::string> texts;
    std::vector<core::FfmpegManifestFile> files;
    core::FfmpegManifest manifest;

    std::string_view keep(std::string_view text) { return texts.emplace_back(text); }
    void add_file(std::string_view archive_path, std::string_view name, std::string_view content, bool executable) {
        files.push_back({.archive_path = keep(archive_path),
                         .name = keep(name),
                         .sha256 = keep(core::sha256_hex(content)),
                         .size = content.size(),
                         .executable = executable});
        manifest.files = files;
    }
    void set_archive(std::string_view name, std::string_view bytes) {
        manifest.platform = keep(core::ffmpeg_platform_key());
        manifest.archive_name = keep(name);
        manifest.archive_sha256 = keep(core::sha256_hex(bytes));
        manifest.archive_size = bytes.size();
    }
};

struct FfmpegBuildFiles {
    std::string license = "FFmpeg test build: LGPL v2.1 or later.\n";
    std::string ffmpeg = read_file("/usr/bin/ffmpeg");
    std::string ffprobe = read_file("/usr/bin/ffprobe");
};

// The three files below the top folder in `folder`/tree, packed into
// `folder`/<top><extension> ("tar.xz", "tar.gz", "tar.bz2", "zip"); the
// archive's bytes.
inline std::string pack_ffmpeg_build(const TempFolder& folder, const FfmpegBuildFiles& build, std::string_view extension,
                                     std::string& archive_name) {
    const std::string top(ffmpeg_fixture_top);
    folder.write_file("tree/" + top + "/LICENSE.txt", build.license);
    for (const auto& [name, content] : {std::pair{"ffmpeg", &build.ffmpeg}, std::pair{"ffprobe", &build.ffprobe}}) {
        const auto path = folder.write_file("tree/" + top + "/bin/" + name, *content);
        ::chmod(path.c_str(), 0755);
    }
    archive_name = top + "." + std::string(extension);
    const std::string archive = (folder / archive_name).string();
    const std::string tree = (folder / "tree").string();
    std::vector<std::string> argv;
    if (extension == "zip") {
        argv = {"zip", "-q", "-r", archive, top};
    } else {
        const std::string flag = extension == "tar.xz" ? "-cJf" : extension == "tar.gz" ? "-czf" : "-cjf";
        argv = {"tar", flag, archive, "-C", tree, top};
    }
    const ChildResult packed = run_child(argv, {.working_folder = tree});
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return read_file(archive);
}

// The manifest of the packed build, installed names "LICENSE.txt", "ffmpeg"
// and "ffprobe".
inline void pin_ffmpeg_build(OwnedFfmpegManifest& pinned, const FfmpegBuildFiles& build, std::string_view archive_name,
                             std::string_view archive_bytes) {
    const std::string top(ffmpeg_fixture_top);
    pinned.add_file(top + "/LICENSE.txt", "LICENSE.txt", build.license, false);
    pinned.add_file(top + "/bin/ffmpeg", "ffmpeg", build.ffmpeg, true);
    pinned.add_file(top + "/bin/ffprobe", "ffprobe", build.ffprobe, true);
    pinned.set_archive(archive_name, archive_bytes);
}

// The VORNA_DEV_COMPONENTS file for that manifest and base address.
inline std::string dev_components_json(const core::FfmpegManifest& manifest, std::string_view base) {
    std::string json = "{\"ffmpeg\": {\"base\": \"" + std::string(base) + "\", \"archive\": \"" +
                       std::string(manifest.archive_name) + "\", \"sha256\": \"" + std::string(manifest.archive_sha256) +
                       "\", \"size\": " + std::to_string(manifest.archive_size) + ", \"files\": [";
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const auto& file = manifest.files[i];
        json += std::string(i == 0 ? "" : ", ") + "{\"path\": \"" + std::string(file.archive_path) + "\", \"name\": \"" +
                std::string(file.name) + "\", \"sha256\": \"" + std::string(file.sha256) +
                "\", \"size\": " + std::to_string(file.size) + ", \"executable\": " + (file.executable ? "true" : "false") +
                "}";
    }
    return json + "]}}";
}

} // namespace vorna::testing
