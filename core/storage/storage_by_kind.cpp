#include "core/storage/storage_by_kind.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "core/entry/file_kind.h"
#include "core/fs/parallel_items.h"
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

// How many threads walk one tree. Listing a folder and reading the status of
// its entries mostly waits on the kernel, which serves several threads at once.
unsigned walk_worker_count() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

// One walk: with a probe it counts space on disk and keeps to the root's
// device; a file with several hard links counts once when its identity is
// known. Several threads take folders from one stack of pending folders,
// most recently pushed first; each adds to totals of its own, summed at the
// end, so the totals do not depend on which thread read which folder. The
// examined items are numbered across the threads, so a walk cut at the item
// maximum has examined exactly that many.
class UsageWalk {
  public:
    UsageWalk(const LocalFileSystem& fs, std::string_view root, std::uint64_t max_items, double budget_seconds,
              const std::atomic<bool>& cancel, const DiskUsageProbe* probe)
        : fs_(&fs), max_items_(max_items), budget_seconds_(budget_seconds), cancel_(&cancel), probe_(probe),
          start_(Clock::now()),
          root_device_(probe ? probe->device_of(root) : std::nullopt), pending_{std::string(root)} {}

    UsageSummary run() {
        const unsigned workers = walk_worker_count();
        std::vector<UsageSummary> totals(workers);
        (void)check_items_in_parallel(workers, workers, [&](unsigned worker, std::size_t) -> FsResult<bool> {
            walk_folders(totals[worker]);
            return true;
        });
        UsageSummary summary;
        for (const UsageSummary& part : totals) {
            summary.total_bytes += part.total_bytes;
            summary.allocated_bytes += part.allocated_bytes;
            summary.files += part.files;
            summary.folders += part.folders;
            summary.unreadable_folders += part.unreadable_folders;
        }
        summary.complete = !stopped_.load();
        return summary;
    }

  private:
    using Clock = std::chrono::steady_clock;

    bool out_of_time() const { return std::chrono::duration<double>(Clock::now() - start_).count() > budget_seconds_; }
    bool cancelled() const { return cancel_->load(std::memory_order_relaxed); }

    // Takes folders until none is pending and no other thread is reading
    // one (that could still push more), or the walk stops.
    void walk_folders(UsageSummary& totals) {
        std::vector<std::string> children;
        for (;;) {
            std::string folder;
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [&] { return stopped_ || !pending_.empty() || reading_ == 0; });
                if (stopped_ || pending_.empty()) return;
                folder = std::move(pending_.back());
                pending_.pop_back();
                ++reading_;
            }
            children.clear();
            const bool went_on = read_folder(folder, totals, children);
            std::scoped_lock guard(lock_);
            --reading_;
            if (!went_on) stopped_ = true;
            for (std::string& child : children)
                pending_.push_back(std::move(child));
            changed_.notify_all();
        }
    }

    // One folder's entries; false when the walk must stop.
    bool read_folder(const std::string& folder, UsageSummary& totals, std::vector<std::string>& children) {
        if (examined_.load(std::memory_order_relaxed) >= max_items_) return false;
        if (cancelled() || out_of_time()) return false;
        // With the disk file system the listing's own status read gives each
        // file's space on disk; the probe is asked only where it does not.
        auto listing = fs_->read_dir_usage(folder);
        if (!listing) {
            ++totals.unreadable_folders;
            return true;
        }
        for (const UsageEntry& listed : *listing) {
            if (stopped_.load(std::memory_order_relaxed) || cancelled() || out_of_time()) return false;
            if (examined_.fetch_add(1, std::memory_order_relaxed) >= max_items_) return false;
            const FsEntry& entry = listed.entry;
            if (entry.kind == FsItemKind::Folder) {
                ++totals.folders;
                std::string child = join_path(folder, entry.name);
                if (root_device_) {
                    // The listing's own status read knows the folder's device where it could.
                    const std::optional<std::uint64_t> device =
                        listed.usage ? std::optional(listed.usage->device) : probe_->device_of(child);
                    if (device != root_device_) continue;
                }
                children.push_back(std::move(child));
            } else if (entry.kind == FsItemKind::File) {
                const std::uint64_t size = entry.size.value_or(0);
                std::optional<ItemUsage> usage = listed.usage;
                if (!usage && probe_) usage = probe_->usage_of(join_path(folder, entry.name));
                if (usage && usage->links > 1 && usage->inode != 0 && !first_name_of(*usage)) {
                    continue; // another name of a file already counted
                }
                ++totals.files;
                totals.total_bytes += size;
                totals.allocated_bytes += probe_ && usage ? usage->allocated : size;
            }
        }
        return true;
    }

    // Whether this is the first name met of a file with several hard links.
    bool first_name_of(const ItemUsage& usage) {
        const std::scoped_lock guard(linked_lock_);
        return linked_files_.insert(FileIdentity{usage.device, usage.inode}).second;
    }

    const LocalFileSystem* fs_;
    const std::uint64_t max_items_;
    const double budget_seconds_;
    const std::atomic<bool>* cancel_;
    const DiskUsageProbe* probe_;
    const Clock::time_point start_;
    const std::optional<std::uint64_t> root_device_;
    std::atomic<std::uint64_t> examined_{0};

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> pending_;
    unsigned reading_ = 0;
    std::atomic<bool> stopped_{false};

    std::mutex linked_lock_;
    std::unordered_set<FileIdentity, FileIdentityHash> linked_files_;
};

UsageSummary walk(const LocalFileSystem& fs, std::string_view root, std::uint64_t max_items, double budget_seconds,
                  const std::atomic<bool>& cancel, const DiskUsageProbe* probe) {
    return UsageWalk(fs, root, max_items, budget_seconds, cancel, probe).run();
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

std::vector<GroupTotal> group_totals(const std::vector<StorageEntry>& entries, std::uint64_t StorageEntry::*bytes) {
    std::vector<GroupTotal> totals;
    for (const StorageEntry& entry : entries) {
        auto found = std::ranges::find(totals, entry.group, &GroupTotal::first);
        if (found == totals.end()) {
            totals.emplace_back(entry.group, entry.*bytes);
        } else {
            found->second += entry.*bytes;
        }
    }
    std::ranges::stable_sort(totals, std::ranges::greater{}, &GroupTotal::second);
    return totals;
}

} // namespace vorna::core
