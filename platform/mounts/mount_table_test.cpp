#include "platform/mounts/mount_table.h"

#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

// One of each kind of line the readings tell apart.
constexpr std::string_view table_text =
    "/dev/sda2 / ext4 rw,relatime 0 0\n"
    "proc /proc proc rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "overlay /var/lib/docker/x overlay rw 0 0\n"
    "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
    "/dev/sdb1 /media/u/My\\040Disk vfat rw 0 0\r\n"
    "/dev/sdb2 /media/u/tab\\011and\\134040 exfat rw 0 0\n"
    "/dev/sda3 /home btrfs rw 0 0\n"
    "/dev/sda9 /home ext4 rw 0 0\n"
    "server:/export /mnt/nfs nfs rw 0 0\n"
    "//server/share /mnt/smb smb3 rw 0 0\n"
    "https://dav/x /mnt/dav davfs rw 0 0\n"
    "me@host:/ /home/me/remote fuse.sshfs rw 0 0\n"
    "drive: /home/me/My\\040Drive fuse.rclone rw 0 0\n"
    "/dev/sdc1 /mnt/usb ext4 rw 0 0\n"
    "short-line\n"
    "/dev/sdd1 /run/media/u/stick\n";

class MountTable : public testing::TempFolderTest {
protected:
    fs::path table = temp.write_file("mounts", table_text);
};

TEST(MountFields, EscapesAreDecodedOnce) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/media/u/My\\040Disk", "/media/u/My Disk"},
        {"/a\\011b\\012c", "/a\tb\nc"},
        {"/a\\134040", "/a\\040"},  // an escaped backslash does not start a second escape
        {"/a\\041\\04", "/a\\041\\04"}, // not one of the kernel's escapes, or cut short
        {"/plain", "/plain"},
    };
    for (const auto& [field, decoded] : cases) EXPECT_EQ(decode_mount_field(field), decoded) << field;
}

TEST(MountFields, VolumeNames) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/", "/"}, {"/media/u/My Disk", "My Disk"}, {"/mnt/usb/", "usb"}, {"/mnt/..", "/mnt/.."}, {"/mnt/.", "/mnt/."},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(volume_name(path), name) << path;
}

TEST_F(MountTable, StorageVolumesKeepDiskTypesOncePerMountPoint) {
    VolumeListing listing{.table_path = table.string(), .probe = [](const std::string& path) {
        return std::optional<VolumeSize>(VolumeSize{.total_bytes = path.size(), .available_bytes = 1});
    }};
    const auto volumes = list_storage_volumes(listing);
    ASSERT_TRUE(volumes);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& volume : *volumes) seen.emplace_back(volume.name, volume.path);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/", "/"},
        {"My Disk", "/media/u/My Disk"},
        {"tab\tand\\040", "/media/u/tab\tand\\040"},
        {"home", "/home"}, // the btrfs line; the later ext4 one on the same point is ignored
        {"nfs", "/mnt/nfs"},
        {"usb", "/mnt/usb"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ((*volumes)[1].total_bytes, std::string("/media/u/My Disk").size());
}

TEST_F(MountTable, RealSizesAndUnreadableVolumes) {
    const fs::path gone = temp / "gone";
    const fs::path table_file = temp.write_file("real", "a " + temp.path().string() + " ext4 rw 0 0\n" +
                                                            "b " + gone.string() + " xfs rw 0 0\n");
    const auto volumes = list_storage_volumes({.table_path = table_file.string()});
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 1u);
    EXPECT_EQ((*volumes)[0].path, temp.path().string());
    EXPECT_GT((*volumes)[0].total_bytes, 0u);
    EXPECT_LE((*volumes)[0].available_bytes, (*volumes)[0].total_bytes);
}

TEST_F(MountTable, AVolumeWhoseSizeQueryHangsIsLeftOut) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const fs::path table_file = temp.write_file("hang", "a /srv/dead nfs rw 0 0\nb /srv/live ext4 rw 0 0\n");
    VolumeListing listing{.table_path = table_file.string(),
                          .probe = [released](const std::string& path) -> std::optional<VolumeSize> {
                              if (path == "/srv/dead") released.wait();
                              return VolumeSize{.total_bytes = 10, .available_bytes = 5};
                          },
                          .size_limit = std::chrono::milliseconds(200)};
    const auto volumes = list_storage_volumes(listing);
    release->set_value();
    ASSERT_TRUE(volumes);
    ASSERT_EQ(volumes->size(), 1u);
    EXPECT_EQ((*volumes)[0].path, "/srv/live");
}

TEST_F(MountTable, NetworkMountsInTableOrder) {
    const std::vector<NetworkMount> expected = {
        {.name = "nfs", .path = "/mnt/nfs"},
        {.name = "smb", .path = "/mnt/smb"},
        {.name = "dav", .path = "/mnt/dav", .is_webdav = true},
        {.name = "remote", .path = "/home/me/remote"},
        {.name = "My Drive", .path = "/home/me/My Drive"}, // remote to the scope code too: one list of types
    };
    EXPECT_EQ(list_network_mounts(table.string()), expected);
}

TEST_F(MountTable, RemovableMountPointsIgnoreTheType) {
    MountTableLines lines(table_text);
    std::vector<std::string> points;
    while (auto point = next_removable_mount_point(lines)) points.push_back(*point);
    const std::vector<std::string> expected = {"/media/u/My Disk", "/media/u/tab\tand\\040", "/mnt/nfs", "/mnt/smb",
                                               "/mnt/dav",          "/mnt/usb",              "/run/media/u/stick"};
    EXPECT_EQ(points, expected);
    MountTableLines bare("a /mnt ext4\nb /mnt/ ext4\nc /media/ vfat\n");
    EXPECT_EQ(next_removable_mount_point(bare), "/mnt/");
    EXPECT_EQ(next_removable_mount_point(bare), "/media/");
    EXPECT_EQ(next_removable_mount_point(bare), std::nullopt);
}

TEST_F(MountTable, EjectTest) {
    const fs::path root_on_network = temp.write_file("netroot", "server:/ / nfs rw 0 0\nserver:/x /mnt/nfs nfs rw 0 0\n");
    const std::pair<std::string_view, bool> cases[] = {
        {"/", false},
        {"/media/u/My Disk", true},
        {"/media/anything", true},
        {"/run/media/u/stick/", true},
        {"/mnt/nfs", true},
        {"/mnt/nfs/", false},    // the exact mount point only
        {"/mnt/nfs/sub", false}, // inside a network mount
        {"/mnt/usb", false},     // a disk under /mnt/ is no network mount
        {"/media", false},
    };
    for (const auto& [path, ejectable] : cases) EXPECT_EQ(can_eject(path, root_on_network.string()), ejectable) << path;
}

TEST_F(MountTable, UnreadableOrNonTextTables) {
    const std::string missing = (temp / "missing").string();
    const auto volumes = list_storage_volumes({.table_path = missing});
    ASSERT_FALSE(volumes);
    EXPECT_TRUE(volumes.error().is_not_found());
    EXPECT_TRUE(list_network_mounts(missing).empty());
    EXPECT_TRUE(can_eject("/media/x", missing));
    EXPECT_FALSE(can_eject("/mnt/nfs", missing));

    const fs::path binary = temp.write_file("binary", "a /mnt/nfs nfs rw 0 0\n\xff\n");
    EXPECT_FALSE(list_storage_volumes({.table_path = binary.string()}));
    EXPECT_TRUE(list_network_mounts(binary.string()).empty());
}

TEST(KernelMountTable, ListsTheRootFileSystemsVolumeOrNothingOdd) {
    const auto volumes = list_storage_volumes();
    ASSERT_TRUE(volumes);
    for (const auto& volume : *volumes) {
        EXPECT_FALSE(volume.path.empty());
        EXPECT_LE(volume.available_bytes, volume.total_bytes);
    }
}

} // namespace
} // namespace vorna::platform
