// The model files in the model folder, checked before every use: a quick
// check (a real file of the expected size in a real folder) and a full one
// (its SHA-256), the full one remembered per file for the process while the
// file keeps its size and time. The engines load from verified private
// copies, so a file changed after its check never reaches the libraries.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <string_view>

#include "core/update/model_table.h"

namespace vorna::platform {

namespace model_text {
inline constexpr std::string_view not_regular = "모델 파일이 링크이거나 일반 파일이 아닙니다.";
inline constexpr std::string_view size_changed = "모델 파일 크기가 맞지 않거나 열기 직전에 바뀌었습니다.";
inline constexpr std::string_view integrity = "모델 파일 무결성 확인에 실패했습니다.";
} // namespace model_text

// The models root's "content-search" folder.
std::filesystem::path model_folder(const std::filesystem::path& models_root);

bool model_file_present(const std::filesystem::path& folder, const core::ModelFile& file);
bool model_file_verified(const std::filesystem::path& folder, const core::ModelFile& file);
// The next full check of the path hashes it again.
void forget_verified_model(const std::filesystem::path& path);
// How many files the full check has hashed in this process.
std::uint64_t model_hashes_done();

// 2: everything in place; 3: the text model without its projector and more
// optional files missing; 4: the projector in place, another optional file
// missing; 5: the text model missing. Bytes: what is missing, in expected sizes.
struct ModelAvailability {
    int code = 0;
    std::uint64_t bytes = 0;
    bool operator==(const ModelAvailability&) const = default;
};
ModelAvailability model_availability(const std::filesystem::path& models_root, const core::ModelTable& table,
                                     bool full);

// Bytes of the file's ".partial" download, 0 unless it is a real file
// shorter than the expected size.
std::uint64_t partial_download_size(const std::filesystem::path& folder, const core::ModelFile& file);

// A new 0700 folder of this user for model copies, below the user's own
// temporary folder; the caller removes it.
std::expected<std::filesystem::path, std::string> create_model_snapshot_dir();

// The verified copy of the source in the folder: size and digest checked on
// the bytes copied, so the copy is what was checked.
std::expected<std::filesystem::path, std::string> snapshot_model_file(const std::filesystem::path& source,
                                                                      const std::filesystem::path& snapshot_folder,
                                                                      const core::ModelFile& file);

// The private copies one engine load hands its worker: the folder goes with
// this object (the worker keeps the files it loaded open or mapped), and a
// copy that fails forgets the source's earlier check, so it is checked anew.
class ModelSnapshot {
  public:
    static std::expected<ModelSnapshot, std::string> create();
    ModelSnapshot(ModelSnapshot&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
    ModelSnapshot& operator=(ModelSnapshot&&) = delete;
    ~ModelSnapshot();

    std::expected<std::filesystem::path, std::string> copy(const std::filesystem::path& source,
                                                           const core::ModelFile& file) const;

  private:
    explicit ModelSnapshot(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

} // namespace vorna::platform
