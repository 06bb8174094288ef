// permissions.json, in the data folder itself: the answers to the program's
// permission questions.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "core/json/json_record.h"
#include "core/store/store_error.h"

namespace vorna::core {

inline constexpr std::string_view permissions_save_failed_text = "권한 응답을 저장하지 못함: ";

inline constexpr std::string_view permissions_file_name = "permissions.json";

struct Permissions {
    bool full_disk_access_asked = false;
    // None: the user has not chosen, which means notices are shown.
    std::optional<bool> index_completion_notification;
    bool operator==(const Permissions&) const = default;
};

inline auto json_form(json::Of<Permissions>) {
    return json::record<Permissions>(
        "struct Permissions",
        json::field("full_disk_access_asked", &Permissions::full_disk_access_asked, json::record_default),
        json::field("index_completion_notification", &Permissions::index_completion_notification));
}

// The record of permissions.json in the data folder; (false, none) when the
// file is missing or does not read.
Permissions load_permissions(const std::filesystem::path& data_folder);
// Writes permissions.json in the data folder; an unreadable file there is set aside first.
std::expected<void, StoreError> write_permissions(const std::filesystem::path& data_folder,
                                                  const Permissions& permissions);

// The access question was answered: marks it asked, keeping the notification
// choice. A failed write is also printed on standard error
// ("권한 응답을 저장하지 못함: " and the error).
std::expected<void, StoreError> record_access_answer(const std::filesystem::path& data_folder);
// Whether a notice is shown when an index run completes: yes without a data
// folder, without a file and without a choice.
bool index_completion_notified(const std::optional<std::filesystem::path>& data_folder);

} // namespace vorna::core
