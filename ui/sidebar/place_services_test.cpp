// The volumes the sidebar reads from a mount-table fixture.
#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "ui/sidebar/place_services.h"

namespace vorna::ui {
namespace {

using vorna::testing::TempFolder;

struct VolumeCase {
    std::string name;
    std::string table;
    std::vector<std::string> paths;     // in sidebar order
    std::set<std::string> ejectable;
};

TEST(PlaceServices, VolumesAreTheRootRemovableMediaAndNetworkMountsEachOnce) {
    const std::vector<VolumeCase> cases = {
        {"every kind, in table order, removable media before network mounts",
         "/dev/sda1 / ext4 rw 0 0\n"
         "/dev/sdb1 /media/u/USB\\040KEY vfat rw 0 0\n"
         "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
         "server:/share /mnt/nfs nfs4 rw 0 0\n"
         "/dev/sdd1 /run/media/u/CARD vfat rw 0 0\n"
         "/dev/sdb1 /media/u/USB\\040KEY vfat rw 0 0\n"
         "//host/share /media/u/smb cifs rw 0 0\n",
         {"/", "/media/u/USB KEY", "/run/media/u/CARD", "/media/u/smb", "/mnt/nfs"},
         {"/media/u/USB KEY", "/run/media/u/CARD", "/media/u/smb", "/mnt/nfs"}},
        {"a root on a network file system stays the one root and cannot be ejected",
         "server:/ / nfs rw 0 0\n", {"/"}, {}},
        {"a table that is not text gives the root alone", std::string("/dev/sdb1 /media/u/\xff vfat rw 0 0\n"), {"/"}, {}},
    };
    for (const VolumeCase& c : cases) {
        TempFolder temp;
        const PlaceServices places({.table_path = temp.write_file("mounts", c.table).string(), .gio = {}});
        const SidebarVolumes volumes = places.read_volumes();
        std::vector<std::string> paths;
        for (const core::SidebarItem& item : volumes.volumes) {
            EXPECT_EQ(item.kind, "drive") << c.name;
            paths.push_back(item.path);
        }
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(volumes.ejectable, c.ejectable) << c.name;
    }
    const PlaceServices missing({.table_path = "/nonexistent/mounts", .gio = {}});
    EXPECT_EQ(missing.read_volumes(), root_volume());
    EXPECT_EQ(root_volume().volumes.size(), 1u);
}

} // namespace
} // namespace vorna::ui
