#include "core/storage/storage_by_kind.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_set>

#include "core/entry/file_kind.h"
#include "core/text/text_ids.h"
#include "core/fs/parallel_items.h"
#include "core/naming/extension_kinds.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

// How many threads walk. Listing a folder and reading the status of its
// entries mostly waits on the kernel, which serves several threads at once.
unsigned walk_worker_count() {
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

using Clock = std::chrono::steady_clock;

// One tree of a walk, measured as if walked alone: its totals, its count of
// examined items, its clock and its set of hard-linked files are its own.
struct WalkRoot {
    explicit WalkRoot(std::string path_in) : path(std::move(path_in)) {}

    const std::string path;
    // Set by the thread that takes the root folder, before any folder below
    // it is pending; read by the others only after they took one of those.
    Clock::time_point start;
    std::optional<std::uint64_t> device;
    // Under the walk's lock: whether its folder was taken, and its folders
    // pending or being read.
    bool started = false;
    std::size_t unfinished = 1;

    std::atomic<std::uint64_t> examined{0};
    std::atomic<bool> stopped{false};

    std::mutex lock; // the totals and the hard-linked files
    UsageSummary totals;
    std::unordered_set<FileIdentity, FileIdentityHash> linked_files;
};

// What one tree of a walk gave.
struct RootUsage {
    UsageSummary usage;
    bool started = false; // false when the walk was cancelled before it reached the tree
};

// One walk over one or more trees: with a probe it counts space on disk and
// keeps to each root's device; a file with several hard links counts once
// per tree when its identity is known. Several threads take folders of any
// tree from one stack of pending folders, most recently pushed first, so
// that the threads go on with the next tree while the last folders of one
// are still read, and no thread waits for a tree to end. Each folder's
// totals are added to its tree's once, so the totals do not depend on which
// thread read which folder. A tree's examined items are numbered across the
// threads, so a walk cut at the item maximum has examined exactly that many.
class UsageWalk {
  public:
    UsageWalk(const LocalFileSystem& fs, const std::vector<std::string>& roots, std::uint64_t max_items,
              double budget_seconds, const std::atomic<bool>& cancel, const DiskUsageProbe* probe)
        : fs_(&fs), max_items_(max_items), budget_seconds_(budget_seconds), cancel_(&cancel), probe_(probe) {
        roots_.reserve(roots.size());
        for (const std::string& root : roots) roots_.push_back(std::make_unique<WalkRoot>(root));
        // The first tree is taken first.
        for (std::size_t i = roots.size(); i-- > 0;) pending_.push_back(Pending{roots[i], i});
    }

    std::vector<RootUsage> run() {
        if (roots_.empty()) return {};
        const unsigned workers = walk_worker_count();
        (void)check_items_in_parallel(workers, workers, [&](unsigned, std::size_t) -> FsResult<bool> {
            walk_folders();
            return true;
        });
        std::vector<RootUsage> usages;
        usages.reserve(roots_.size());
        for (const auto& root : roots_) {
            UsageSummary usage = root->totals;
            usage.complete = !root->stopped.load() && root->unfinished == 0;
            usages.push_back(RootUsage{usage, root->started});
        }
        return usages;
    }

    // After run: whether the cancel flag ended the walk.
    bool cancelled() const { return cancelled_; }

  private:
    struct Pending {
        std::string folder;
        std::size_t root;
    };

    bool cancel_set() const { return cancel_->load(std::memory_order_relaxed); }
    bool out_of_time(const WalkRoot& root) const {
        return std::chrono::duration<double>(Clock::now() - root.start).count() > budget_seconds_;
    }

    // Takes folders until none is pending and no other thread is reading
    // one (that could still push more), or the walk is cancelled.
    void walk_folders() {
        std::vector<std::string> children;
        for (;;) {
            Pending taken;
            bool first_of_root = false;
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [&] { return cancelled_ || !pending_.empty() || reading_ == 0; });
                if (cancelled_ || pending_.empty()) return;
                taken = std::move(pending_.back());
                pending_.pop_back();
                ++reading_;
                WalkRoot& root = *roots_[taken.root];
                if (!root.started) {
                    root.started = true;
                    root.start = Clock::now();
                    first_of_root = true;
                }
            }
            WalkRoot& root = *roots_[taken.root];
            if (first_of_root && probe_) root.device = probe_->device_of(root.path);
            children.clear();
            if (!root.stopped.load(std::memory_order_relaxed)) read_folder(taken.folder, root, children);
            std::scoped_lock guard(lock_);
            --reading_;
            if (cancel_set()) cancelled_ = true;
            root.unfinished += children.size();
            --root.unfinished;
            for (std::string& child : children)
                pending_.push_back(Pending{std::move(child), taken.root});
            if (cancelled_ || (pending_.empty() && reading_ == 0) || children.size() > 1) {
                changed_.notify_all();
            } else if (!children.empty()) {
                changed_.notify_one();
            }
        }
    }

    // One folder's entries, pushing its subfolders to children; stops its
    // tree where the tree's walk must end.
    void read_folder(const std::string& folder, WalkRoot& root, std::vector<std::string>& children) {
        if (root.examined.load(std::memory_order_relaxed) >= max_items_ || cancel_set() || out_of_time(root)) {
            root.stopped = true;
            return;
        }
        UsageSummary found;
        // With the disk file system the listing's own status read gives each
        // file's space on disk; the probe is asked only where it does not.
        auto listing = fs_->read_dir_usage(folder);
        if (!listing) {
            found.unreadable_folders = 1;
            add_found(root, found);
            return;
        }
        // The numbers of this folder's entries in one step: those past the
        // maximum are not examined.
        const std::uint64_t count = listing->size();
        const std::uint64_t before = root.examined.fetch_add(count, std::memory_order_relaxed);
        const std::uint64_t allowed = before >= max_items_ ? 0 : std::min(count, max_items_ - before);
        if (allowed < count) root.stopped = true;
        for (std::uint64_t i = 0; i < allowed; ++i) {
            if (cancel_set() || out_of_time(root)) {
                root.stopped = true;
                break;
            }
            const UsageEntry& listed = (*listing)[i];
            const FsEntry& entry = listed.entry;
            if (entry.kind == FsItemKind::Folder) {
                ++found.folders;
                std::string child = join_path(folder, entry.name);
                if (root.device) {
                    // The listing's own status read knows the folder's device where it could.
                    const std::optional<std::uint64_t> device =
                        listed.usage ? std::optional(listed.usage->device) : probe_->device_of(child);
                    if (device != root.device) continue;
                }
                children.push_back(std::move(child));
            } else if (entry.kind == FsItemKind::File) {
                const std::uint64_t size = entry.size.value_or(0);
                std::optional<ItemUsage> usage = listed.usage;
                if (!usage && probe_) usage = probe_->usage_of(join_path(folder, entry.name));
                if (usage && usage->links > 1 && usage->inode != 0 && !first_name_of(root, *usage)) {
                    continue; // another name of a file already counted
                }
                ++found.files;
                found.total_bytes += size;
                found.allocated_bytes += probe_ && usage ? usage->allocated : size;
            }
        }
        add_found(root, found);
    }

    static void add_found(WalkRoot& root, const UsageSummary& found) {
        const std::scoped_lock guard(root.lock);
        root.totals.total_bytes += found.total_bytes;
        root.totals.allocated_bytes += found.allocated_bytes;
        root.totals.files += found.files;
        root.totals.folders += found.folders;
        root.totals.unreadable_folders += found.unreadable_folders;
    }

    // Whether this is the first name met in the tree of a file with several hard links.
    static bool first_name_of(WalkRoot& root, const ItemUsage& usage) {
        const std::scoped_lock guard(root.lock);
        return root.linked_files.insert(FileIdentity{usage.device, usage.inode}).second;
    }

    const LocalFileSystem* fs_;
    const std::uint64_t max_items_;
    const double budget_seconds_;
    const std::atomic<bool>* cancel_;
    const DiskUsageProbe* probe_;
    std::vector<std::unique_ptr<WalkRoot>> roots_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Pending> pending_;
    unsigned reading_ = 0;
    bool cancelled_ = false;
};

UsageSummary walk(const LocalFileSystem& fs, std::string_view root, std::uint64_t max_items, double budget_seconds,
                  const std::atomic<bool>& cancel, const DiskUsageProbe* probe) {
    return UsageWalk(fs, {std::string(root)}, max_items, budget_seconds, cancel, probe).run().front().usage;
}

} // namespace

TextId file_group_text(FileGroup group) {
    switch (group) {
    case FileGroup::Folders: return text::group_folders;
    case FileGroup::Videos: return text::group_videos;
    case FileGroup::Images: return text::group_images;
    case FileGroup::Audio: return text::group_audio;
    case FileGroup::Documents: return text::group_documents;
    case FileGroup::Archives: return text::group_archives;
    case FileGroup::Apps: return text::group_apps;
    case FileGroup::Other: return text::group_other;
    }
    return text::group_other;
}

FileGroup file_group(std::string_view name, bool is_folder) {
    const std::string_view extension = name_extension(name);
    if (extension.empty()) return is_folder ? FileGroup::Folders : FileGroup::Other;
    const std::string lower = ascii_lower(extension);
    // An app may be a file or a folder; any other folder is a folder whatever its extension.
    if (is_folder) return lower == "app" ? FileGroup::Apps : FileGroup::Folders;
    const ExtensionKinds* row = extension_kinds(lower);
    if (row == nullptr) return FileGroup::Other;
    switch (row->storage) {
    case StorageGroup::videos: return FileGroup::Videos;
    case StorageGroup::images: return FileGroup::Images;
    case StorageGroup::audio: return FileGroup::Audio;
    case StorageGroup::documents: return FileGroup::Documents;
    case StorageGroup::archives: return FileGroup::Archives;
    case StorageGroup::apps: return FileGroup::Apps;
    case StorageGroup::other: break;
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
    if (cancel.load(std::memory_order_relaxed)) return entries;
    std::vector<const FsEntry*> kept;
    std::vector<std::string> subfolders;
    for (const FsEntry& listed : *listing) {
        if (listed.kind != FsItemKind::Folder && listed.kind != FsItemKind::File) continue;
        kept.push_back(&listed);
        if (listed.kind == FsItemKind::Folder) subfolders.push_back(join_path(folder, listed.name));
    }
    // All subfolders in one walk, each measured as if walked alone with a
    // budget of its own: the threads never wait for one subfolder's last
    // folders before they start on the next.
    UsageWalk walk(fs, subfolders, max_items_per_folder, budget_seconds, cancel, probe);
    const std::vector<RootUsage> usages = walk.run();
    // A scan cancelled during the walk keeps the entries listed up to the
    // last subfolder it reached, as if it had walked them one by one.
    std::size_t kept_count = kept.size();
    if (walk.cancelled()) {
        std::size_t folder_number = 0;
        kept_count = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i]->kind != FsItemKind::Folder) continue;
            if (!usages[folder_number++].started) break;
            kept_count = i + 1;
        }
    }
    std::size_t next_usage = 0;
    for (const FsEntry* listed : std::span(kept).first(kept_count)) {
        StorageEntry entry;
        const std::string path = join_path(folder, listed->name);
        entry.is_folder = listed->kind == FsItemKind::Folder;
        if (entry.is_folder) {
            const RootUsage& walked = usages[next_usage++];
            entry.size = walked.usage.total_bytes;
            entry.allocated = walked.usage.allocated_bytes;
            entry.files = walked.usage.files;
            entry.complete = walked.usage.complete && walked.usage.unreadable_folders == 0;
        } else {
            if (!walk.cancelled() && cancel.load(std::memory_order_relaxed)) break;
            entry.size = listed->size.value_or(0);
            const std::optional<std::uint64_t> allocated = probe ? probe->allocated_size(path) : std::nullopt;
            entry.allocated = allocated.value_or(entry.size);
            entry.files = 1;
        }
        entry.path = base::utf8_lossy(path);
        entry.name = listed->name;
        entry.group = file_group(listed->name, entry.is_folder);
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
