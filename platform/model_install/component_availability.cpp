#include "platform/model_install/component_availability.h"

#include "platform/app_env/data_folder.h"
#include "platform/engine_worker/model_files.h"
#include "platform/engines/media_engines.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_install.h"

namespace vorna::platform {

SemanticModelsState semantic_models_state() { return semantic_models_state(active_model_table()); }

SemanticModelsState semantic_models_state(const core::ModelTable& table) {
    const std::optional<std::filesystem::path> data = data_folder();
    if (!data) return {};
    const ModelAvailability found = model_availability(*data / "explorer", table, false);
    return {.code = static_cast<core::SemanticAvailability>(found.code), .bytes = found.bytes};
}

std::optional<std::uint64_t> ffmpeg_download_needed() {
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(core::ffmpeg_platform_key());
    const std::optional<std::filesystem::path> data = data_folder();
    if (!data) return std::nullopt;
    const std::filesystem::path base = *data / "explorer";
    if (find_ffmpeg_tools(base) || manifest == nullptr || ffmpeg_install_present(base)) return std::nullopt;
    return manifest->archive_size;
}

} // namespace vorna::platform
