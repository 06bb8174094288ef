#include "core/stores/permissions.h"

#include "core/stores/unreadable_backup.h"

namespace vorna::core {

Permissions load_permissions(const std::filesystem::path& data_folder) {
    auto loaded = load_json_file<Permissions>(data_folder / permissions_file_name);
    if (loaded && *loaded) return **loaded;
    return {};
}

std::expected<void, StoreError> write_permissions(const std::filesystem::path& data_folder,
                                                  const Permissions& permissions) {
    return write_store_keeping_unreadable(data_folder / permissions_file_name, permissions);
}

std::expected<void, StoreError> record_access_answer(const std::filesystem::path& data_folder) {
    auto written = change_store_keeping_unreadable<Permissions>(
        data_folder / permissions_file_name, [](Permissions& permissions) { permissions.full_disk_access_asked = true; });
    if (!written) {
        print_store_failure(permissions_save_failed_text, written.error());
        return std::unexpected(std::move(written.error()));
    }
    return {};
}

bool index_completion_notified(const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return true;
    return load_permissions(*data_folder).index_completion_notification.value_or(true);
}

} // namespace vorna::core
