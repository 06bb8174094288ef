// The storage walks over real trees: what is counted, what is never followed,
// where a walk stops early, and the order and groups of the listed entries.
#include "core/storage/storage_by_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "testing/real_disk_usage_probe.h"

namespace vorna::core {
namespace {

using testing::TempFolder;

// The real probe, with one folder standing for the root of another file system.
class MountedProbe : public testing::RealDiskUsageProbe {
public:
    explicit MountedProbe(std::string mount_point) : mount_point_(std::move(mount_point)) {}
    std::optional<std::uint64_t> device_of(std::string_view path) const override {
        auto device = testing::RealDiskUsageProbe::device_of(path);
        if (device && (path == mount_point_ || path.starts_with(mount_point_ + "/"))) return *device + 1;
        return device;
    }
    std::optional<ItemUsage> usage_of(std::string_view path) const override {
        auto usage = testing::RealDiskUsageProbe::usage_of(path);
        if (usage) usage->device = *device_of(path);
        return usage;
    }

private:
    std::string mount_point_;
};

class StorageWalk : public ::testing::Test {
protected:
    std::string path(std::string_view relative) const { return (temp / relative).string(); }
    void write_bytes(std::string_view relative, std::size_t count) const {
        temp.write_file(relative, std::string(count, 'x'));
    }

    TempFolder temp;
    testing::RealCoreOs os;
    testing::HookedFileSystem fs{os};
    testing::RealDiskUsageProbe probe;
    std::atomic<bool> never{false};
};

TEST(FileGroup, NamesTheGroupFromTheLastExtensionOnly) {
    struct Case {
        const char* name;
        bool folder;
        FileGroup group;
    };
    const Case cases[] = {
        {"Report.PDF", false, FileGroup::Documents}, {"archive.tar.gz", false, FileGroup::Archives},
        {".hidden", false, FileGroup::Other},        {"ends.", false, FileGroup::Other},
        {"plain", false, FileGroup::Other},          {"plain", true, FileGroup::Folders},
        {"Tool.app", true, FileGroup::Apps},         {"Tool.APP", true, FileGroup::Apps},
        {"tool.app", false, FileGroup::Apps},        {"Tool.APP", false, FileGroup::Apps},
        {"photos.jpg", true, FileGroup::Folders},    {"Tool.app.zip", true, FileGroup::Folders},
        {"movie.MKV", false, FileGroup::Videos},     {"clip.mp4a", false, FileGroup::Other},
        {"song.flac", false, FileGroup::Audio},      {"shot.HEIC", false, FileGroup::Images},
        {"sheet.numbers", false, FileGroup::Documents}, {"disk.7z", false, FileGroup::Archives},
    };
    for (const auto& c : cases) EXPECT_EQ(file_group(c.name, c.folder), c.group) << c.name;
    EXPECT_EQ(file_group_text(FileGroup::Folders), 264);
    EXPECT_EQ(file_group_text(FileGroup::Other), 271);
}

TEST_F(StorageWalk, CountsFilesAndFoldersButNeverLinksOrSpecialItems) {
    write_bytes("root/a.txt", 10);
    write_bytes("root/.hidden", 5);
    write_bytes("root/sub/b.bin", 100);
    temp.make_folder("root/sub/empty");
    write_bytes("big/huge.bin", 5000);
    std::filesystem::create_directory_symlink(temp / "big", temp / "root/link-to-big");
    std::filesystem::create_symlink(temp / "big/huge.bin", temp / "root/link-to-file");
    ASSERT_EQ(::mkfifo(path("root/pipe").c_str(), 0600), 0);

    EXPECT_EQ(collect_folder_sizes(fs, path("root"), 1000, 30, never),
              (SizeSummary{.total_bytes = 115, .files = 3, .folders = 2, .unreadable_folders = 0, .complete = true}));
    const UsageSummary usage = collect_folder_usage(fs, path("root"), 1000, 30, never, probe);
    EXPECT_EQ(usage.total_bytes, 115u);
    EXPECT_EQ(usage.files, 3u);
    EXPECT_EQ(usage.folders, 2u);
    EXPECT_TRUE(usage.complete);
    EXPECT_EQ(usage.allocated_bytes, *probe.allocated_size(path("root/a.txt")) +
                                         *probe.allocated_size(path("root/.hidden")) +
                                         *probe.allocated_size(path("root/sub/b.bin")));
}

TEST_F(StorageWalk, HardLinkedFilesCountOnceWhereTheirIdentityIsKnown) {
    write_bytes("root/a.bin", 1000);
    temp.make_folder("root/sub");
    ASSERT_EQ(::link(path("root/a.bin").c_str(), path("root/sub/again.bin").c_str()), 0);
    const std::uint64_t on_disk = *probe.allocated_size(path("root/a.bin"));
    const DiskFileSystem disk(os);

    // The disk's listing reads identities itself; a file system whose listing
    // does not is helped by the probe.
    for (const LocalFileSystem* files : {static_cast<const LocalFileSystem*>(&disk),
                                         static_cast<const LocalFileSystem*>(&fs)}) {
        const UsageSummary usage = collect_folder_usage(*files, path("root"), 1000, 30, never, probe);
        EXPECT_EQ(usage.files, 1u);
        EXPECT_EQ(usage.total_bytes, 1000u);
        EXPECT_EQ(usage.allocated_bytes, on_disk);
    }
    EXPECT_EQ(collect_folder_sizes(disk, path("root"), 1000, 30, never).total_bytes, 1000u);
    // Nothing tells the identities: each name counts.
    EXPECT_EQ(collect_folder_sizes(fs, path("root"), 1000, 30, never).total_bytes, 2000u);
}

// Folders are read on several threads at once: the totals of a wide and deep
// tree are those of the tree, whichever thread read which folder, a file
// linked into many folders counts once, and a cut walk has examined exactly
// the maximum.
TEST_F(StorageWalk, AWideAndDeepTreeReadOnSeveralThreadsGivesTheTreesTotals) {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    for (int top = 0; top < 6; ++top) {
        ++folders;
        for (int sub = 0; sub < 6; ++sub) {
            ++folders;
            for (int i = 0; i < 8; ++i) {
                const std::size_t size = static_cast<std::size_t>(top * 100 + sub * 10 + i);
                write_bytes("root/t" + std::to_string(top) + "/s" + std::to_string(sub) + "/f" + std::to_string(i),
                            size);
                bytes += size;
                ++files;
            }
        }
    }
    std::string deep = "root";
    for (int level = 0; level < 40; ++level) {
        deep += "/d";
        ++folders;
    }
    write_bytes(deep + "/bottom.bin", 1234);
    bytes += 1234;
    ++files;
    write_bytes("root/shared.bin", 500);
    for (int top = 0; top < 6; ++top) {
        const std::string again = "root/t" + std::to_string(top) + "/s" + std::to_string(top) + "/shared-again";
        ASSERT_EQ(::link(path("root/shared.bin").c_str(), path(again).c_str()), 0);
    }
    bytes += 500;
    ++files;
    const DiskFileSystem disk(os);

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(
            collect_folder_sizes(disk, path("root"), 100000, 30, never),
            (SizeSummary{
                .total_bytes = bytes, .files = files, .folders = folders, .unreadable_folders = 0, .complete = true}));
        const UsageSummary usage = collect_folder_usage(disk, path("root"), 100000, 30, never, probe);
        EXPECT_EQ(usage.total_bytes, bytes);
        EXPECT_EQ(usage.files, files);
        EXPECT_EQ(usage.folders, folders);
        EXPECT_TRUE(usage.complete);
        // The six other names of shared.bin are examined but not counted.
        const std::uint64_t all_items = files + folders + 6;
        EXPECT_TRUE(collect_folder_sizes(disk, path("root"), all_items, 30, never).complete);
        for (const std::uint64_t limit : {std::uint64_t{1}, std::uint64_t{50}, all_items - 1}) {
            const SizeSummary cut = collect_folder_sizes(fs, path("root"), limit, 30, never);
            EXPECT_FALSE(cut.complete) << limit;
            EXPECT_EQ(cut.files + cut.folders, limit);
        }
    }
}

TEST_F(StorageWalk, StopsEarlyAtTheItemMaximumTheBudgetOrTheCancelFlag) {
    for (int i = 0; i < 5; ++i) write_bytes("root/f" + std::to_string(i), 1);
    write_bytes("root/sub/g", 1);
    std::atomic<bool> cancelled{true};

    // Six entries below the root and one below sub: seven examined in all.
    EXPECT_TRUE(collect_folder_sizes(fs, path("root"), 7, 30, never).complete);
    const SizeSummary cut = collect_folder_sizes(fs, path("root"), 6, 30, never);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.files + cut.folders, 6u);
    EXPECT_FALSE(collect_folder_sizes(fs, path("root"), 3, 30, never).complete);
    EXPECT_FALSE(collect_folder_sizes(fs, path("root"), 1000, -1, never).complete);
    EXPECT_EQ(collect_folder_sizes(fs, path("root"), 1000, 30, cancelled),
              (SizeSummary{.complete = false}));
    EXPECT_FALSE(collect_folder_usage(fs, path("root"), 1000, 30, cancelled, probe).complete);
}

TEST_F(StorageWalk, UnreadableFoldersAreCountedAndMakeTheirEntryALowerBound) {
    write_bytes("root/sub/a", 10);
    write_bytes("root/sub/locked/b", 20);
    write_bytes("root/c.txt", 3);
    fs.before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == path("root/sub/locked")) return FsError::os(EACCES);
        return std::nullopt;
    };

    const SizeSummary sizes = collect_folder_sizes(fs, path("root/sub"), 1000, 30, never);
    EXPECT_EQ(sizes, (SizeSummary{.total_bytes = 10, .files = 1, .folders = 1, .unreadable_folders = 1,
                                  .complete = true}));
    auto entries = storage_entries(fs, &probe, path("root"), 200, 1000, 30, never);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    const StorageEntry& sub = entries->front().name == "sub" ? entries->front() : entries->back();
    EXPECT_TRUE(sub.is_folder);
    EXPECT_FALSE(sub.complete);
    EXPECT_EQ(sub.size, 10u);

    fs.before_list = [](std::string_view) -> std::optional<FsError> { return FsError::os(EACCES); };
    EXPECT_FALSE(storage_entries(fs, &probe, path("root"), 200, 1000, 30, never));
    EXPECT_FALSE(storage_entries(fs, nullptr, path("missing"), 200, 1000, 30, never));
}

TEST_F(StorageWalk, WithTheProbeAWalkStaysOnTheDeviceOfItsStart) {
    write_bytes("root/shown/own.bin", 10);
    write_bytes("root/shown/mnt/inner/other.bin", 1000);
    const MountedProbe mounted(path("root/shown/mnt"));

    const UsageSummary usage = collect_folder_usage(fs, path("root/shown"), 1000, 30, never, mounted);
    EXPECT_EQ(usage.folders, 1u); // the mount point is counted, not walked
    EXPECT_EQ(usage.total_bytes, 10u);
    EXPECT_TRUE(usage.complete);
    EXPECT_EQ(collect_folder_sizes(fs, path("root/shown"), 1000, 30, never).total_bytes, 1010u);

    // Mounted as an entry of the shown folder: walked as that entry's own tree.
    const MountedProbe entry_mounted(path("root/shown"));
    auto entries = storage_entries(fs, &entry_mounted, path("root"), 200, 1000, 30, never);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].size, 1010u);
    EXPECT_EQ((*entries)[0].files, 2u);
}

TEST_F(StorageWalk, EntriesComeLargestOnDiskFirstThenByNameAndAreCutAtTheMaximum) {
    write_bytes("root/b.txt", 7);
    write_bytes("root/a.txt", 7);
    write_bytes("root/Photos/one.jpg", 50);
    write_bytes("root/Photos/two.png", 30);
    write_bytes("root/movie.mkv", 60);
    // A sparse file is long but takes almost nothing on disk.
    {
        std::ofstream sparse(temp / "root/sparse.iso");
        sparse.seekp(10 * 1024 * 1024);
        sparse << 'x';
    }
    std::filesystem::create_symlink(temp / "root/movie.mkv", temp / "root/link.mkv");

    auto logical = storage_entries(fs, nullptr, path("root"), 200, 1000, 30, never);
    ASSERT_TRUE(logical);
    std::vector<std::string> names;
    for (const auto& e : *logical) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sparse.iso", "Photos", "movie.mkv", "a.txt", "b.txt"}));
    const StorageEntry& photos = (*logical)[1];
    EXPECT_EQ(photos, (StorageEntry{.path = path("root/Photos"), .name = "Photos", .size = 80, .allocated = 80,
                                    .files = 2, .is_folder = true, .complete = true, .group = FileGroup::Folders}));
    EXPECT_EQ((*logical)[2], (StorageEntry{.path = path("root/movie.mkv"), .name = "movie.mkv", .size = 60,
                                           .allocated = 60, .files = 1, .is_folder = false, .complete = true,
                                           .group = FileGroup::Videos}));

    auto on_disk = storage_entries(fs, &probe, path("root"), 200, 1000, 30, never);
    ASSERT_TRUE(on_disk);
    const auto sparse = std::ranges::find(*on_disk, std::string("sparse.iso"), &StorageEntry::name);
    ASSERT_NE(sparse, on_disk->end());
    EXPECT_EQ(sparse->size, 10u * 1024 * 1024 + 1);
    EXPECT_LT(sparse->allocated, sparse->size);
    EXPECT_NE(on_disk->front().name, "sparse.iso");

    auto two = storage_entries(fs, nullptr, path("root"), 2, 1000, 30, never);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
    std::atomic<bool> cancelled{true};
    EXPECT_TRUE(storage_entries(fs, nullptr, path("root"), 200, 1000, 30, cancelled)->empty());
}

// The shown folder's subfolders are walked together, yet each has an item
// maximum, a set of hard-linked files and totals of its own.
TEST_F(StorageWalk, EachSubfolderIsMeasuredAsIfWalkedAlone) {
    for (int sub = 0; sub < 3; ++sub) {
        for (int i = 0; i < 10; ++i)
            write_bytes("root/a/s" + std::to_string(sub) + "/f" + std::to_string(i), 100 * sub + i);
    }
    for (int i = 0; i < 5; ++i) write_bytes("root/b/f" + std::to_string(i), 7);
    write_bytes("root/c/own.bin", 3);
    ASSERT_EQ(::link(path("root/a/s1/f5").c_str(), path("root/c/again.bin").c_str()), 0);
    write_bytes("root/d/locked/hidden.bin", 50);
    write_bytes("root/d/seen.bin", 9);
    temp.make_folder("root/e");
    write_bytes("root/top.bin", 11);
    fs.before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == path("root/d/locked")) return FsError::os(EACCES);
        return std::nullopt;
    };

    // Twenty items cut a (33 of them) but none of the others.
    for (const std::uint64_t max_items : {std::uint64_t{1000}, std::uint64_t{20}}) {
        for (const DiskUsageProbe* with : {static_cast<const DiskUsageProbe*>(&probe),
                                           static_cast<const DiskUsageProbe*>(nullptr)}) {
            auto entries = storage_entries(fs, with, path("root"), 200, max_items, 30, never);
            ASSERT_TRUE(entries);
            ASSERT_EQ(entries->size(), 6u);
            for (const StorageEntry& entry : *entries) {
                SCOPED_TRACE(entry.name + " at most " + std::to_string(max_items));
                if (!entry.is_folder) continue;
                const SizeSummary sizes = collect_folder_sizes(fs, entry.path, max_items, 30, never);
                EXPECT_EQ(entry.complete, sizes.complete && sizes.unreadable_folders == 0);
                if (!sizes.complete) continue; // a cut walk's totals depend on which folders came first
                EXPECT_EQ(entry.size, sizes.total_bytes);
                EXPECT_EQ(entry.files, sizes.files);
                EXPECT_EQ(entry.allocated,
                          with ? collect_folder_usage(fs, entry.path, max_items, 30, never, probe).allocated_bytes
                               : sizes.total_bytes);
            }
            const auto a = std::ranges::find(*entries, std::string("a"), &StorageEntry::name);
            ASSERT_NE(a, entries->end());
            EXPECT_EQ(a->complete, max_items == 1000);
            const auto c = std::ranges::find(*entries, std::string("c"), &StorageEntry::name);
            ASSERT_NE(c, entries->end());
            EXPECT_EQ(c->files, 2u); // the other name of a's file counts in c's own tree
        }
    }
}

TEST_F(StorageWalk, ACancelledScanKeepsWhatItMeasuredUpToWhereItStopped) {
    for (const char* sub : {"a", "c", "d"}) {
        for (int i = 0; i < 4; ++i) write_bytes(std::string("root/") + sub + "/f" + std::to_string(i), 10 + i);
    }
    write_bytes("root/b/inner/f", 5);
    write_bytes("root/x.txt", 1);
    write_bytes("root/y.txt", 2);
    std::atomic<bool> cancel{false};
    fs.before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == path("root/b/inner")) cancel = true;
        return std::nullopt;
    };
    auto listed = fs.read_dir(path("root"));
    ASSERT_TRUE(listed);
    std::vector<std::string> before_b;
    for (const FsEntry& entry : *listed) {
        if (entry.name == "b") break;
        before_b.push_back(entry.name);
    }

    auto entries = storage_entries(fs, &probe, path("root"), 200, 1000, 30, cancel);
    ASSERT_TRUE(entries);
    const auto b = std::ranges::find(*entries, std::string("b"), &StorageEntry::name);
    ASSERT_NE(b, entries->end());
    EXPECT_FALSE(b->complete);
    for (const std::string& name : before_b)
        EXPECT_NE(std::ranges::find(*entries, name, &StorageEntry::name), entries->end()) << name;
    // A folder the scan calls complete has its whole size, never the nothing of one it did not reach.
    for (const StorageEntry& entry : *entries) {
        if (entry.is_folder && entry.complete) EXPECT_EQ(entry.size, 46u) << entry.name;
    }
}

TEST_F(StorageWalk, KeepsTheLargestEntriesOfAFullFolder) {
    for (int i = 0; i < 250; ++i) write_bytes("root/f" + std::to_string(1000 + i), static_cast<std::size_t>(i));
    auto entries = storage_entries(fs, nullptr, path("root"), 200, 1000, 30, never);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 200u);
    EXPECT_EQ(entries->front().size, 249u);
    EXPECT_EQ(entries->back().size, 50u);
}

TEST(GroupTotals, AddLogicalSizesPerGroupLargestFirstKeepingFirstAppearanceOnTies) {
    const auto entry = [](FileGroup group, std::uint64_t size) {
        return StorageEntry{.size = size, .allocated = size * 10, .group = group};
    };
    EXPECT_EQ(group_totals({entry(FileGroup::Images, 10), entry(FileGroup::Videos, 30), entry(FileGroup::Images, 25)}),
              (std::vector<GroupTotal>{{FileGroup::Images, 35}, {FileGroup::Videos, 30}}));
    EXPECT_EQ(group_totals({entry(FileGroup::Audio, 5), entry(FileGroup::Other, 9), entry(FileGroup::Folders, 5)}),
              (std::vector<GroupTotal>{{FileGroup::Other, 9}, {FileGroup::Audio, 5}, {FileGroup::Folders, 5}}));
    EXPECT_TRUE(group_totals({}).empty());

    // Space on disk instead: small files on whole blocks can outweigh a larger file.
    const std::vector<StorageEntry> on_disk = {StorageEntry{.size = 30, .allocated = 32, .group = FileGroup::Videos},
                                               StorageEntry{.size = 5, .allocated = 4096, .group = FileGroup::Images}};
    EXPECT_EQ(group_totals(on_disk, &StorageEntry::allocated),
              (std::vector<GroupTotal>{{FileGroup::Images, 4096}, {FileGroup::Videos, 32}}));
}

} // namespace
} // namespace vorna::core
