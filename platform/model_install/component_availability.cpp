#include "platform/model_install/component_availability.h"

#include "core/store/data_folder.h"
#include "platform/app_env/data_folder.h"
#include "platform/engine_worker/model_files.h"
#include "platform/engines/media_engines.h"
#include "platform/media/component_sources.h"
#include "platform/media/ffmpeg_install.h"

namespace vorna::platform {

SemanticModelsState semantic_models_state() { return semantic_models_state(active_model_downloads()); }

SemanticModelsState semantic_models_state(const std::vector<core::ModelDownload>& downloads) {
    const std::optional<std::filesystem::path> data = data_folder();
    if (!data || downloads.size() != 4) return {};
    core::ModelTable table;
    for (std::size_t i = 0; i < table.rows.size(); ++i) table.rows[i] = downloads[i].file;
    const std::filesystem::path models_root = core::explorer_folder(*data);
    const ModelAvailability found = model_availability(models_root, table, false);
    const std::filesystem::path folder = models_root / core::model_folder_name;
    bool downloadable = true;
    for (const core::ModelDownload& row : downloads) {
        if (model_file_present(folder, row.file)) continue;
        if (!core::model_file_published(row.file) || row.sources.empty()) downloadable = false;
    }
    return {.code = static_cast<core::SemanticAvailability>(found.code), .bytes = found.bytes, .downloadable = downloadable};
}

std::optional<std::uint64_t> ffmpeg_download_needed() {
    const core::FfmpegManifest* manifest = active_ffmpeg_manifest(core::ffmpeg_platform_key());
    const std::optional<std::filesystem::path> data = data_folder();
    if (!data) return std::nullopt;
    const std::filesystem::path base = core::explorer_folder(*data);
    if (find_ffmpeg_tools(base) || manifest == nullptr || ffmpeg_install_present(base)) return std::nullopt;
    return manifest->archive_size;
}

bool ffmpeg_download_configured() { return ffmpeg_downloadable(core::ffmpeg_platform_key()); }

} // namespace vorna::platform
