#include "platform/media/component_sources.h"

#include <fstream>
#include <sstream>

#include "base/log.h"
#include "platform/app_env/data_folder.h"

namespace vorna::platform {

namespace {

// The release's download addresses, set when the build is configured.
#include "platform/media/ffmpeg_download_bases.inc"

constexpr std::string_view log_target = "vorna_explorer::components";
constexpr std::size_t most_override_bytes = 1024 * 1024;

} // namespace

core::DevComponents read_dev_components() {
    if (!env_value("VORNA_DATA_DIR")) return {};
    const auto file = nonempty_env("VORNA_DEV_COMPONENTS");
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    std::string text(most_override_bytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!in.eof() || text.size() > most_override_bytes) {
        base::log(base::LogLevel::warn, log_target, "VORNA_DEV_COMPONENTS ignored: the file cannot be read");
        return {};
    }
    auto parsed = core::parse_dev_components(text, core::ffmpeg_platform_key());
    if (!parsed) {
        base::log(base::LogLevel::warn, log_target, "VORNA_DEV_COMPONENTS ignored: " + parsed.error());
        return {};
    }
    return std::move(*parsed);
}

const core::DevComponents& dev_components() {
    static const core::DevComponents components = read_dev_components();
    return components;
}

const core::FfmpegManifest* active_ffmpeg_manifest(std::string_view platform_key) {
    const auto& ffmpeg = dev_components().ffmpeg;
    if (ffmpeg && platform_key == ffmpeg->manifest.platform) return &ffmpeg->manifest;
    return core::ffmpeg_manifest(platform_key);
}

std::string ffmpeg_download_base(std::string_view platform_key) {
    const auto& ffmpeg = dev_components().ffmpeg;
    if (ffmpeg && platform_key == ffmpeg->manifest.platform) return ffmpeg->base;
    return pinned_ffmpeg_download_base(platform_key);
}

std::string pinned_ffmpeg_download_base(std::string_view platform_key) {
    return std::string(platform_key.starts_with("macos") ? ffmpeg_mac_mirror_base : ffmpeg_release_base);
}

bool ffmpeg_manifest_published(const core::FfmpegManifest* manifest) {
    if (manifest == nullptr || manifest->archive_size == 0 || manifest->archive_sha256.size() != 64) return false;
    return manifest->archive_sha256.find_first_not_of('0') != std::string_view::npos;
}

bool ffmpeg_downloadable(std::string_view platform_key) {
    return !ffmpeg_download_base(platform_key).empty() && ffmpeg_manifest_published(active_ffmpeg_manifest(platform_key));
}

bool pinned_ffmpeg_downloadable(std::string_view platform_key) {
    return !pinned_ffmpeg_download_base(platform_key).empty() &&
           ffmpeg_manifest_published(core::ffmpeg_manifest(platform_key));
}

const core::ModelTable& active_model_table() {
    static const core::ModelTable table = core::with_dev_models(core::compiled_model_table(), dev_components().models);
    return table;
}

std::vector<core::ModelDownload> active_model_downloads() {
    std::vector<core::ModelDownload> downloads = core::model_downloads(active_model_table());
    const core::DevComponents& components = dev_components();
    if (components.models_base.empty()) return downloads;
    for (core::ModelDownload& download : downloads) {
        for (const core::ModelFile& row : components.models) {
            if (row.name == download.file.name) download.sources = {components.models_base};
        }
    }
    return downloads;
}

} // namespace vorna::platform
