#include "core/update/model_table.h"

namespace vorna::core {

namespace {

// Release settings: the digests of the published files and the revisions
// they are fetched at. A build without them finds no model in place (no file
// has the all-zero digest) and offers no download (model_file_published).
constexpr std::string_view unset_digest = "0000000000000000000000000000000000000000000000000000000000000000";
// The addresses below stand in until the release fills in the mirror and the
// pinned revisions of the model host; ".invalid" never resolves.
constexpr std::string_view embedding_mirror = "https://models.vorna.invalid/embedding/";
constexpr std::string_view embedding_host = "https://model-host.vorna.invalid/embedding/";
constexpr std::string_view speech_host = "https://model-host.vorna.invalid/speech/";
constexpr std::string_view voice_activity_host = "https://model-host.vorna.invalid/voice-activity/";

} // namespace

const ModelTable& compiled_model_table() {
    static const ModelTable table{{
        ModelFile{std::string(text_model_name), std::string(unset_digest), 309855456},
        ModelFile{std::string(media_projector_name), std::string(unset_digest), 554821056},
        ModelFile{std::string(speech_model_name), std::string(unset_digest), 574041195},
        ModelFile{std::string(voice_activity_model_name), std::string(unset_digest), 885098},
    }};
    return table;
}

bool model_file_published(const ModelFile& file) { return file.sha256.size() == 64 && file.sha256 != unset_digest; }

std::vector<ModelFile> optional_model_files(const ModelTable& table) {
    return {table.rows[1], table.rows[2], table.rows[3]};
}

std::optional<std::string> pinned_model_source(const ModelFile& file) {
    const ModelTable& compiled = compiled_model_table();
    if (file == compiled.rows[2]) return std::string(speech_host);
    if (file == compiled.rows[3]) return std::string(voice_activity_host);
    return std::nullopt;
}

std::vector<ModelDownload> model_downloads(const ModelTable& table) {
    std::vector<ModelDownload> downloads;
    for (const ModelFile& file : table.rows) {
        if (auto pinned = pinned_model_source(file))
            downloads.push_back({file, {std::move(*pinned)}});
        else
            downloads.push_back({file, {std::string(embedding_mirror), std::string(embedding_host)}});
    }
    return downloads;
}

} // namespace vorna::core
