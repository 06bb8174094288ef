#include "ui/storage/storage_scan.h"

#include "platform/probes/disk_usage.h"

namespace vorna::ui {

StorageScanResult storage_scan_job(const core::LocalFileSystem& fs, const StorageScanRequest& request) {
    StorageScanResult result{.folder = request.folder, .breakdown = std::vector<core::StorageEntry>{}};
    if (auto volumes = platform::list_storage_volumes({.table_path = request.mount_table})) {
        for (platform::StorageVolume& volume : *volumes) {
            result.volumes.push_back(
                {std::move(volume.name), std::move(volume.path), volume.total_bytes, volume.available_bytes});
        }
    }
    const platform::LinuxDiskUsageProbe probe;
    result.breakdown = core::storage_entries(fs, &probe, request.folder, storage_max_items, storage_walk_item_limit,
                                             storage_walk_seconds, *request.cancel);
    result.cancelled = request.cancel->load();
    return result;
}

} // namespace vorna::ui
