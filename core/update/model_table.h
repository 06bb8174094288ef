// The four model files the local engines run on: not shipped, downloaded on
// request into the model folder and checked before every use. One table,
// compiled in; a development run may replace rows (dev_components.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

struct ModelFile {
    std::string name;   // a plain file name inside the model folder
    std::string sha256; // 64 lower-case hex digits of the whole file
    std::uint64_t size = 0;
    bool operator==(const ModelFile&) const = default;
};

// A file and the base addresses (each ending in "/") it is fetched from, in
// the order they are tried; the address is the base followed by the name.
struct ModelDownload {
    ModelFile file;
    std::vector<std::string> sources;
    bool operator==(const ModelDownload&) const = default;
};

inline constexpr std::string_view text_model_name = "embeddinggemma-2-Q8_0.gguf";
inline constexpr std::string_view media_projector_name = "mmproj-embeddinggemma-2-Q8_0.gguf";
inline constexpr std::string_view speech_model_name = "ggml-large-v3-turbo-q5_0.bin";
inline constexpr std::string_view voice_activity_model_name = "ggml-silero-v6.2.0.bin";
// The model folder's name inside the models root (the data folder's explorer folder).
inline constexpr std::string_view model_folder_name = "content-search";

// Rows in install order: the text model, its media projector, the speech
// model and the voice-activity model.
struct ModelTable {
    std::array<ModelFile, 4> rows;

    const ModelFile& text_model() const { return rows[0]; }
    const ModelFile& media_projector() const { return rows[1]; }
    bool operator==(const ModelTable&) const = default;
};

// The release's table: the sizes are fixed, the digests are release settings.
const ModelTable& compiled_model_table();

// The build knows the file's digest: it can be downloaded and checked. A
// build without release settings publishes none.
bool model_file_published(const ModelFile& file);

// Rows 2, 3 and 4.
std::vector<ModelFile> optional_model_files(const ModelTable& table);

// The one pinned source of the speech rows, only for a row equal in name,
// size and digest to the compiled one.
std::optional<std::string> pinned_model_source(const ModelFile& file);

// Every row with its sources: the pinned one, else the two of the text model.
std::vector<ModelDownload> model_downloads(const ModelTable& table);

} // namespace vorna::core
