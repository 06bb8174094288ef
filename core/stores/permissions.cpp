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
    auto permissions = load_permissions(data_folder);
    permissions.full_disk_access_asked = true;
    auto written = write_permissions(data_folder, permissions);
    if (!written) print_store_failure(permissions_save_failed_text, written.error());
    return written;
}

bool index_completion_notified(const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return true;
    return load_permissions(*data_folder).index_completion_notification.value_or(true);
}

} // namespace vorna::core
