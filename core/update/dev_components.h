// The development override of the optional components: a JSON file that
// replaces the pinned FFmpeg build and where it is downloaded from, so that
// development runs and tests install from a server of their own.
//
//   {"ffmpeg": {"base": "https://127.0.0.1:4443/", "archive": "NAME.tar.xz",
//               "sha256": "<64 hex>", "size": 123,
//               "files": [{"path": "TOP/bin/ffmpeg", "name": "ffmpeg",
//                          "sha256": "<64 hex>", "size": 45, "executable": true}]},
//    "models": [{"name": "embeddinggemma-2-Q8_0.gguf", "sha256": "<64 hex>", "size": 67}],
//    "models_base": "https://127.0.0.1:4443/models/"}
//
// A model row replaces the digest and size of the table's row of that name;
// with "models_base", the rows named are downloaded from there only.
// Members it does not name are left for other components.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/ffmpeg_manifest.h"
#include "core/update/model_table.h"

namespace vorna::core {

// Owns the texts its manifest's views point into; never copied or moved.
struct DevFfmpegComponent {
    std::string base; // https, ends with "/"
    FfmpegManifest manifest;
    std::deque<std::string> texts;
    std::vector<FfmpegManifestFile> files;
};

struct DevComponents {
    std::unique_ptr<const DevFfmpegComponent> ffmpeg; // none when the file names none
    std::vector<ModelFile> models;                    // rows of the model table replaced
    std::string models_base;                          // https, ends with "/"; empty: the table's sources
};

// The table with the override's rows in place of the rows of their names.
ModelTable with_dev_models(const ModelTable& table, const std::vector<ModelFile>& models);

// The file's text read under the manifest's rules: plain file names, 64
// lower-case hex digits, whole sizes, an https base ending in "/". The
// manifest takes the platform key given. The error says what was refused.
std::expected<DevComponents, std::string> parse_dev_components(std::string_view text, std::string_view platform_key);

} // namespace vorna::core
