// The default-file-manager record of file-manager.json: whether the offer was
// made, and what the registration changed in the desktop's associations so
// that it can be put back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

enum class FileManagerStage : std::uint8_t { applying = 0, active = 1, restoring = 2 };

std::string_view file_manager_stage_name(FileManagerStage stage);
std::optional<FileManagerStage> file_manager_stage_from_name(std::string_view name);

// One association key the program changed.
struct Slot {
    std::string key;                      // for example "inode/directory"
    std::optional<std::string> previous;  // what stood there before; none for nothing
    std::string ours;                     // the desktop id the program set
    friend bool operator==(const Slot&, const Slot&) = default;
};

struct FileManagerRecord {
    FileManagerStage stage = FileManagerStage::applying;
    std::vector<Slot> slots;
    friend bool operator==(const FileManagerRecord&, const FileManagerRecord&) = default;
};

struct FileManagerState {
    bool asked = false;
    std::optional<FileManagerRecord> record;
    friend bool operator==(const FileManagerState&, const FileManagerState&) = default;
};

} // namespace vorna::core
