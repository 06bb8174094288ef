// The default-file-manager record of file-manager.json: whether the offer was
// made, and what the registration changed in the desktop's associations so
// that it can be put back.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"
#include "core/store/store_error.h"

namespace vorna::core {

enum class FileManagerStage : std::uint8_t { applying = 0, active = 1, restoring = 2 };

// One association key the program changed.
struct Slot {
    std::string key;                     // for example "inode/directory"
    std::optional<std::string> previous; // what stood there before; none for nothing
    std::string ours;                    // the desktop id the program set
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

inline constexpr std::string_view file_manager_file_name = "file-manager.json";

inline auto json_form(json::Of<FileManagerStage>) {
    return json::unit_variant_form<FileManagerStage>("enum Stage", {{"applying", FileManagerStage::applying},
                                                              {"active", FileManagerStage::active},
                                                              {"restoring", FileManagerStage::restoring}});
}

inline auto json_form(json::Of<Slot>) {
    return json::record<Slot>("struct Slot", json::field("key", &Slot::key), json::field("previous", &Slot::previous),
                              json::field("ours", &Slot::ours));
}

inline auto json_form(json::Of<FileManagerRecord>) {
    return json::record<FileManagerRecord>("struct Record", json::field("stage", &FileManagerRecord::stage),
                                           json::field("slots", &FileManagerRecord::slots));
}

inline auto json_form(json::Of<FileManagerState>) {
    return json::record<FileManagerState>("struct State", json::field("asked", &FileManagerState::asked, false),
                                          json::field("record", &FileManagerState::record));
}

// The slot of a key the program is about to take over: the current default
// is kept as `previous` unless it is absent, blank or the program itself.
Slot make_default_slot(std::string_view key, const std::optional<std::string>& current, std::string_view own_id);

// The state of the file, or nothing when it does not exist; other read
// errors and malformed files are errors.
std::expected<std::optional<FileManagerState>, StoreError> read_file_manager_state(const std::filesystem::path& path);

// Writes the whole state by the store's atomic steps.
std::expected<void, StoreError> save_file_manager_state(const std::filesystem::path& path,
                                                        const FileManagerState& state);

// The state of the file; the default state when it does not exist. Other
// read errors come back unchanged, a malformed file as a wrapped reader error.
std::expected<FileManagerState, StoreError> load_file_manager_state(const std::filesystem::path& path);

// One locked read-modify-write: takes the store lock, reads the state (the
// default when missing), lets change alter it and writes it back.
std::expected<FileManagerState, StoreError>
update_file_manager_state(const std::filesystem::path& path, const std::function<void(FileManagerState&)>& change);

} // namespace vorna::core
