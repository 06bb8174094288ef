// The storage view's measurement of one folder: the mounted volumes with
// their sizes, and the folder's children with the space each takes, largest
// first. It runs on a background thread and owns its request; the window
// stops it through the request's cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/storage/storage_by_kind.h"
#include "platform/mounts/mount_table.h"

namespace vorna::ui {

// At most this many children are shown; each subfolder's walk stops after
// these many items or seconds.
inline constexpr std::size_t storage_max_items = 200;
inline constexpr std::uint64_t storage_walk_item_limit = 2'000'000;
inline constexpr double storage_walk_seconds = 30;

struct VolumeUsage {
    std::string name;
    std::string mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
    bool operator==(const VolumeUsage&) const = default;
};

struct StorageScanRequest {
    std::string folder;
    std::shared_ptr<std::atomic<bool>> cancel; // set when a newer scan replaces this one
    std::string mount_table = platform::window_mount_table_path();
};

struct StorageScanResult {
    std::string folder;               // the request's
    std::vector<VolumeUsage> volumes; // empty when the mount table cannot be read
    core::FsResult<std::vector<core::StorageEntry>> breakdown;
    bool cancelled = false; // the flag as it stood when the measurement returned
};

// Blocks; the walks look at the cancel flag between entries.
StorageScanResult storage_scan_job(const core::LocalFileSystem& fs, const StorageScanRequest& request);

} // namespace vorna::ui
