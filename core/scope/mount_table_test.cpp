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
              (Paths{"/mnt/My Share", "/mnt/a\\040b", "/mnt/tab\tand\nlf", "/mnt/a\\040b"}));
}

// The kernel writes fields apart with one space and escapes only space, tab,
// line feed and backslash, so other white space belongs to the mount point.
TEST(MountTable, RemoteTypesOfEachKindOfLine) {
    struct Case {
        std::string_view line;
        std::optional<std::string_view> remote_mount_point;
    };
    const Case cases[] = {
        {"drive: /home/me/Google\\040Drive fuse.rclone rw,nosuid 0 0", "/home/me/Google Drive"},
        {"drive: /home/me/내\u3000드라이브 fuse.rclone rw 0 0", "/home/me/내\u3000드라이브"},
        {"//srv/Team\\040Share /mnt/Team\\040Share cifs rw,vers=3.0 0 0", "/mnt/Team Share"},
        {"//srv/a /mnt/a\u00A0b smb3 rw 0 0", "/mnt/a\u00A0b"},
        {"srv:/export /mnt/nfs nfs4 rw,relatime 0 0", "/mnt/nfs"},
        {"me@host:/ /home/me/host fuse.sshfs rw 0 0", "/home/me/host"},
        {"srv /mnt/9 9p rw 0 0", "/mnt/9"},
        {"srv /mnt/c ceph rw 0 0", "/mnt/c"},
        {"https://dav/x /mnt/dav davfs rw 0 0", "/mnt/dav"},
        {"gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0", std::nullopt},
        {"/dev/sda1 /mnt/Local\\040Disk ext4 rw 0 0", std::nullopt},
        {"tmpfs /tmp tmpfs rw 0 0", std::nullopt},
        {"x /mnt/Upper NFS rw 0 0", std::nullopt},
        {"srv:/x /mnt/two-fields", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string_view table = c.line;
        const std::optional<std::string> point = parse_mount_line(table);
        EXPECT_EQ(point, c.remote_mount_point) << c.line;
        const std::optional<MountFields> fields = mount_fields(c.line);
        ASSERT_TRUE(fields) << c.line;
        EXPECT_EQ(is_remote_file_system(fields->type), c.remote_mount_point.has_value()) << c.line;
    }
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

TEST(MountTable, ReadsATableFileOrNothing) {
    testing::TempFolder temp;
    const auto table = temp.write_file("mounts", "a / ext4 rw 0 0\nb /mnt/r fuse.rclone rw 0 0\n");
    EXPECT_EQ(read_mount_points(table.string()), Paths{"/mnt/r"});
    EXPECT_EQ(read_mount_points((temp / "missing").string()), Paths{});
    EXPECT_FALSE(read_mount_table_text((temp / "missing").string()));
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
