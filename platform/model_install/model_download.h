// One pinned model file brought into the model folder: the folder is made
// sure to be a real folder that stays the same, an earlier partial download
// is resumed when that is safe, the sources are tried in order through the
// curl runner, and the file is put in place by one rename inside the folder
// only when its SHA-256 matches.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/update/model_table.h"
#include "platform/media/curl_download.h"

namespace vorna::platform {

// The suffix of the download that survives between runs and is resumed.
inline constexpr std::string_view partial_suffix = ".partial";

struct ModelFileDownload {
    std::vector<std::string> sources; // base addresses ending in "/", tried in order
    std::filesystem::path folder;     // the "content-search" folder
    core::ModelFile file;
    const std::atomic<bool>* cancel = nullptr;
    DownloadProgress progress; // (bytes of this file so far, its expected size)
    std::span<const std::string_view> curl = curl_candidates;
};

// The placed file's path (the folder joined with the name). Blocks.
std::expected<std::filesystem::path, DownloadError> download_model_file(const ModelFileDownload& download);

} // namespace vorna::platform
