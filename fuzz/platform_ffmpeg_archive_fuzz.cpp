// The FFmpeg archive walk over arbitrary bytes with a fixed manifest; the
// first byte chooses the archive's name (tar.xz, tar.gz, zip). Each manifest
// entry reaches the sink at most once, and its data never runs long.
#include <array>
#include <atomic>
#include <vector>

#include "core/digest/sha256.h"
#include "fuzz/fuzz_input.h"
#include "platform/media/ffmpeg_extraction.h"

namespace {

using vorna::core::FfmpegManifestFile;

const std::array<FfmpegManifestFile, 3> files = {
    FfmpegManifestFile{"top/LICENSE.txt", "LICENSE.txt",
                       "c0c56958ef8be5c1979366896b7e0c7206949a5aa2b23f51429c7f56b10990d3", 8, false},
    FfmpegManifestFile{"top/bin/ffmpeg", "ffmpeg", "cfadbc1b87f5aa6d688a2d97920127e67ae6f4fa3c2dce69108a9ef7a7a87659", 7,
                       true},
    FfmpegManifestFile{"top/bin/ffprobe", "ffprobe",
                       "5cfaab0a5fc8a0fa78964963e2565185b6b8e5babddb0fb7874b899741bdbe6a", 8, true},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::string_view names[] = {"build.tar.xz", "build.tar.gz", "build.zip"};
    const vorna::core::FfmpegManifest manifest{.platform = "linux-x64",
                                               .archive_name = names[data[0] % 3],
                                               .archive_sha256 = "",
                                               .files = files,
                                               .archive_size = size - 1};
    vorna::core::MemorySource source(vorna::fuzz::as_bytes(data + 1, size - 1));
    std::atomic<bool> cancel{false};
    std::array<int, 3> seen{};
    std::vector<std::uint8_t> buffer(64 * 1024);
    (void)vorna::platform::walk_ffmpeg_archive(
        source, manifest, cancel,
        [&](vorna::core::ByteReader& entry, const FfmpegManifestFile& file) -> vorna::platform::InstallStep {
            const auto index = static_cast<std::size_t>(&file - files.data());
            vorna::fuzz::require(index < files.size() && ++seen[index] == 1, "a manifest entry is handed over once");
            vorna::core::Sha256 hash;
            std::uint64_t total = 0;
            for (;;) {
                auto n = entry.read(buffer);
                if (!n) return std::unexpected(vorna::core::FfmpegInstallState{
                    .code = vorna::core::FfmpegInstallState::Code::extraction_failed, .text = n.error().display_text()});
                if (*n == 0) break;
                total += *n;
                if (total > file.size)
                    return std::unexpected(
                        vorna::core::FfmpegInstallState{.code = vorna::core::FfmpegInstallState::Code::invalid_file});
                hash.update(std::span<const std::uint8_t>(buffer.data(), *n));
            }
            if (total != file.size || hash.finish_hex() != file.sha256)
                return std::unexpected(
                    vorna::core::FfmpegInstallState{.code = vorna::core::FfmpegInstallState::Code::invalid_file});
            return {};
        });
    return 0;
}
