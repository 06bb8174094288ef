// The storage view's data: the direct entries of a folder with the space each
// takes (a subfolder's from a bounded walk below it), their kind groups and
// the total per group.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/storage/disk_usage_probe.h"
#include "core/text/ui_language.h"

namespace vorna::core {

enum class FileGroup : std::uint8_t {
    Folders = 0,
    Videos = 1,
    Images = 2,
    Audio = 3,
    Documents = 4,
    Archives = 5,
    Apps = 6,
    Other = 7,
};

// The group's catalog text ("Folders" to "Other").
TextId file_group_text(FileGroup group);

// From the extension after the last dot (ASCII case ignored); a folder is
// Apps only when named "*.app".
FileGroup file_group(std::string_view name, bool is_folder);

struct SizeSummary {
    std::uint64_t total_bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t unreadable_folders = 0;
    bool complete = true;
    bool operator==(const SizeSummary&) const = default;
};

struct UsageSummary {
    std::uint64_t total_bytes = 0;
    std::uint64_t allocated_bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t unreadable_folders = 0;
    bool complete = true;
    bool operator==(const UsageSummary&) const = default;
};

struct StorageEntry {
    std::string path; // UTF-8, invalid sequences replaced
    std::string name;
    std::uint64_t size = 0;      // logical bytes
    std::uint64_t allocated = 0; // bytes on disk; the size when unknown
    std::uint64_t files = 0;
    bool is_folder = false;
    // A folder's walk finished and met no unreadable folder; its size is a
    // lower bound otherwise.
    bool complete = true;
    FileGroup group = FileGroup::Other;
    bool operator==(const StorageEntry&) const = default;
};

using GroupTotal = std::pair<FileGroup, std::uint64_t>;

// A depth-first walk below path that examines at most max_items entries and
// stops once budget_seconds have passed or cancel is set (complete false
// then). Links and special items are neither counted nor followed.
SizeSummary collect_folder_sizes(const LocalFileSystem& fs, std::string_view path, std::uint64_t max_items,
                                 double budget_seconds, const std::atomic<bool>& cancel);

// The same walk counting space on disk too; it stays on the device of path
// when the probe knows it, and counts a file with several hard links once.
UsageSummary collect_folder_usage(const LocalFileSystem& fs, std::string_view path, std::uint64_t max_items,
                                  double budget_seconds, const std::atomic<bool>& cancel, const DiskUsageProbe& probe);

// The folder's direct entries, largest on disk first (then by name), at most
// max_entries of them; each subfolder walked with the limits given. Only a
// failure to list the folder itself is an error.
FsResult<std::vector<StorageEntry>> storage_entries(const LocalFileSystem& fs, const DiskUsageProbe* probe,
                                                    std::string_view folder, std::size_t max_entries,
                                                    std::uint64_t max_items_per_folder, double budget_seconds,
                                                    const std::atomic<bool>& cancel);

// Bytes per group, largest first; ties keep the order of first appearance.
// Logical bytes unless another of the entry's byte counts is named
// (`&StorageEntry::allocated`: the space on disk).
std::vector<GroupTotal> group_totals(const std::vector<StorageEntry>& entries,
                                     std::uint64_t StorageEntry::*bytes = &StorageEntry::size);

} // namespace vorna::core
