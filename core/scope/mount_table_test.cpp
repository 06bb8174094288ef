#include "core/scope/mount_table.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Paths = std::vector<std::string>;

TEST(MountTable, KeepsOnlyRemoteTypesWithEscapesDecoded) {
    const std::string table =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "//srv/share /mnt/My\\040Share cifs rw 0 0\r\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
        "srv:/x /mnt/a\\134040b nfs4 rw 0 0\n"
        "short line\n"
        "\n"
        "host: /mnt/tab\\011and\\012lf fuse.sshfs rw 0 0\n"
        "r:\u3000/mnt/wide\u3000fuse.rclone rw\n"
        "x /mnt/Upper NFS rw 0 0\n"
        "srv:/x /mnt/a\\134040b nfs4 rw 0 0";
    EXPECT_EQ(mount_points_of_table(table),
              (Paths{"/mnt/My Share", "/mnt/a\\040b", "/mnt/tab\tand\nlf", "/mnt/wide", "/mnt/a\\040b"}));
}

TEST(MountTable, EmptyOrInvalidTableGivesNoMounts) {
    EXPECT_EQ(mount_points_of_table(""), Paths{});
    EXPECT_EQ(mount_points_of_table("//s/x /mnt/ok cifs rw 0 0\n//s/y /mnt/\xff cifs rw 0 0\n"), Paths{});
}

TEST(MountTable, ParseMountLineStepsThroughTheTable) {
    std::string_view table = "a /one 9p rw\nb /local ext4 rw\nc /two ceph rw\n";
    EXPECT_EQ(parse_mount_line(table), "/one");
    EXPECT_EQ(parse_mount_line(table), "/two");
    EXPECT_EQ(parse_mount_line(table), std::nullopt);
    EXPECT_TRUE(table.empty());
}

TEST(MountTable, ReadsTheRealTable) {
    // Whatever this machine mounts, only remote types come back, and the
    // local root never does.
    for (const std::string& point : read_mount_points()) {
        EXPECT_TRUE(point.starts_with('/')) << point;
        EXPECT_NE(point, "/");
    }
}

TEST(MountTable, PrefixMatchAtSeparators) {
    struct Case {
        std::string path, mount;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {"/mnt/share", "/mnt/share", 10},  {"/mnt/share/x", "/mnt/share/", 10},
        {"/mnt/shared", "/mnt/share", std::nullopt}, {"/mnt", "/mnt/share", std::nullopt},
        {"/x", "/", 1},                    {"rel", "/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(mount_prefix_match(c.path, c.mount), c.length) << c.path << " " << c.mount;
}

TEST(MountTable, MountsBelowAFolderAndItsRealPath) {
    testing::TempFolder temp;
    temp.make_folder("real/net");
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    const std::string real = std::filesystem::canonical(temp / "real").string();
    const std::string link = (temp / "link").string();
    const Paths mounts{real + "/net", "/elsewhere", link + "/other", real + "/net"};
    EXPECT_EQ(mount_for_path(link, std::nullopt, mounts), (Paths{link + "/other"}));
    EXPECT_EQ(mount_for_path(link, std::string_view(real), mounts), (Paths{real + "/net", link + "/other"}));
    EXPECT_EQ(mount_of_real_path(link, mounts), (Paths{real + "/net", link + "/other"}));
}

} // namespace
} // namespace vorna::core
