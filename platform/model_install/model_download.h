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

namespace model_download_text {
inline constexpr std::string_view folder_not_real = "모델 폴더가 링크이거나 폴더가 아니어서 쓰지 않습니다.";
inline constexpr std::string_view folder_swapped = "모델 폴더가 확인한 뒤 바뀌었습니다.";
inline constexpr std::string_view no_address = "주소가 없습니다.";
inline constexpr std::string_view integrity = "파일 무결성 확인에 실패했습니다.";
inline constexpr std::string_view nul_in_name = "파일 이름에 NUL이 있습니다.";
inline constexpr std::string_view file_replaced = "임시 파일이 내려받는 중 바뀌었습니다.";
inline constexpr std::string_view folder_moved =
    "모델 폴더가 내려받는 중 이동되어 파일을 원래 위치에 둘 수 없습니다. 다시 내려받아 주십시오.";
} // namespace model_download_text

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
