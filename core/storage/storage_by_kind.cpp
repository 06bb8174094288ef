#include "core/storage/storage_by_kind.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <unordered_set>

#include "core/entry/file_kind.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"

namespace vorna::core {

namespace {

struct GroupExtensions {
    FileGroup group;
    std::array<std::string_view, 16> extensions; // unused slots are empty
};

constexpr std::array<GroupExtensions, 6> extension_table = {{
    {FileGroup::Videos, {"mp4", "mov", "m4v", "avi", "mkv", "wmv", "mpg", "webm", "mpeg"}},
    {FileGroup::Images, {"png", "jpg", "gif", "bmp", "tif", "svg", "raw", "jpeg", "webp", "heic", "tiff"}},
    {FileGroup::Audio, {"mp3", "m4a", "wav", "aac", "ogg", "flac", "aiff"}},
    {FileGroup::Documents,
     {"md", "pdf", "doc", "xls", "ppt", "txt", "rtf", "key", "hwp", "csv", "docx", "xlsx", "pptx", "hwpx", "pages",
      "numbers"}},
    {FileGroup::Archives, {"7z", "gz", "xz", "zip", "rar", "tar", "tgz", "bz2", "dmg", "iso", "pkg"}},
    {FileGroup::Apps, {"app"}},
}};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

// One walk: with a probe it counts space on disk and keeps to the root's
// device; a file with several hard links counts once when its identity is known.
UsageSummary walk(const LocalFileSystem& fs, std::string_view root, std::uint64_t max_items, double budget_seconds,
                  const std::atomic<bool>& cancel, const DiskUsageProbe* probe) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto out_of_time = [&] {
        return std::chrono::duration<double>(Clock::now() - start).count() > budget_seconds;
    };
    UsageSummary summary;
    const std::optional<std::uint64_t> root_device = probe ? probe->device_of(root) : std::nullopt;
    std::unordered_set<FileIdentity, FileIdentityHash> linked_files;
    std::vector<std::string> pending{std::string(root)};
    std::uint64_t examined = 0;
    const auto stopped = [&] {
        summary.complete = false;
        return summary;
    };
    while (!pending.empty()) {
        if (examined >= max_items) return stopped();
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        if (cancel.load(std::memory_order_relaxed) || out_of_time()) return stopped();
        // With the disk file system the listing's own status read gives each
        // file's space on disk; the probe is asked only where it does not.
        auto listing = fs.read_dir_usage(folder);
        if (!listing) {
            ++summary.unreadable_folders;
            continue;
        }
        for (const UsageEntry& listed : *listing) {
            if (cancel.load(std::memory_order_relaxed) || examined >= max_items || out_of_time()) return stopped();
            ++examined;
            const FsEntry& entry = listed.entry;
            if (entry.kind == FsItemKind::Folder) {
                ++summary.folders;
                std::string child = join_path(folder, entry.name);
                if (root_device) {
                    // The listing's own status read knows the folder's device where it could.
                    const std::optional<std::uint64_t> device =
                        listed.usage ? std::optional(listed.usage->device) : probe->device_of(child);
                    if (device != root_device) continue;
                }
                pending.push_back(std::move(child));
            } else if (entry.kind == FsItemKind::File) {
                const std::uint64_t size = entry.size.value_or(0);
                std::optional<ItemUsage> usage = listed.usage;
                if (!usage && probe) usage = probe->usage_of(join_path(folder, entry.name));
                if (usage && usage->links > 1 && usage->inode != 0 &&
                    !linked_files.insert(FileIdentity{usage->device, usage->inode}).second) {
                    continue; // another name of a file already counted
                }
                ++summary.files;
                summary.total_bytes += size;
                summary.allocated_bytes += probe && usage ? usage->allocated : size;
            }
        }
    }
    return summary;
}

} // namespace

TextId file_group_text(FileGroup group) { return static_cast<TextId>(264 + static_cast<int>(group)); }

FileGroup file_group(std::string_view name, bool is_folder) {
    const std::string_view extension = name_extension(name);
    if (extension.empty()) return is_folder ? FileGroup::Folders : FileGroup::Other;
    const std::string lower = ascii_lower(extension);
    // An app may be a file or a folder; any other folder is a folder whatever its extension.
    if (is_folder) return lower == "app" ? FileGroup::Apps : FileGroup::Folders;
    for (const auto& row : extension_table) {
        if (std::ranges::find(row.extensions, std::string_view(lower)) != row.extensions.end()) return row.group;
    }
    return FileGroup::Other;
}

SizeSummary collect_folder_sizes(const LocalFileSystem& fs, std::string_view path, std::uint64_t max_items,
                                 double budget_seconds, const std::atomic<bool>& cancel) {
    const UsageSummary usage = walk(fs, path, max_items, budget_seconds, cancel, nullptr);
    return SizeSummary{usage.total_bytes, usage.files, usage.folders, usage.unreadable_folders, usage.complete};
}

UsageSummary collect_folder_usage(const LocalFileSystem& fs, std::string_view path, std::uint64_t max_items,
                                  double budget_seconds, const std::atomic<bool>& cancel,
                                  const DiskUsageProbe& probe) {
    return walk(fs, path, max_items, budget_seconds, cancel, &probe);
}

FsResult<std::vector<StorageEntry>> storage_entries(const LocalFileSystem& fs, const DiskUsageProbe* probe,
                                                    std::string_view folder, std::size_t max_entries,
                                                    std::uint64_t max_items_per_folder, double budget_seconds,
                                                    const std::atomic<bool>& cancel) {
    auto listing = fs.read_dir(folder);
    if (!listing) return std::unexpected(listing.error());
    std::vector<StorageEntry> entries;
    for (const FsEntry& listed : *listing) {
        if (cancel.load(std::memory_order_relaxed)) break;
        if (listed.kind != FsItemKind::Folder && listed.kind != FsItemKind::File) continue;
        StorageEntry entry;
        const std::string path = join_path(folder, listed.name);
        entry.path = lossy_utf8(path);
        entry.name = listed.name;
        entry.is_folder = listed.kind == FsItemKind::Folder;
        entry.group = file_group(listed.name, entry.is_folder);
        if (entry.is_folder) {
            // Each subfolder's walk has a budget of its own.
            const UsageSummary usage = walk(fs, path, max_items_per_folder, budget_seconds, cancel, probe);
            entry.size = usage.total_bytes;
            entry.allocated = usage.allocated_bytes;
            entry.files = usage.files;
            entry.complete = usage.complete && usage.unreadable_folders == 0;
        } else {
            entry.size = listed.size.value_or(0);
            const std::optional<std::uint64_t> allocated = probe ? probe->allocated_size(path) : std::nullopt;
            entry.allocated = allocated.value_or(entry.size);
            entry.files = 1;
        }
        entries.push_back(std::move(entry));
    }
    std::ranges::sort(entries, [](const StorageEntry& a, const StorageEntry& b) {
        if (a.allocated != b.allocated) return a.allocated > b.allocated;
        return a.name < b.name;
    });
    if (entries.size() > max_entries) entries.resize(max_entries);
    return entries;
}

std::vector<GroupTotal> group_totals(const std::vector<StorageEntry>& entries) {
    std::vector<GroupTotal> totals;
    for (const StorageEntry& entry : entries) {
        auto found = std::ranges::find(totals, entry.group, &GroupTotal::first);
        if (found == totals.end()) {
            totals.emplace_back(entry.group, entry.size);
        } else {
            found->second += entry.size;
        }
    }
    std::ranges::stable_sort(totals, std::ranges::greater{}, &GroupTotal::second);
    return totals;
}

} // namespace vorna::core
