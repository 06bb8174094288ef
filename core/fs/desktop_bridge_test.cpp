// Which share of the desktop's FUSE bridge holds a path, read from mount
// table text: the bridge's own folder and every other mount hold none.
#include "core/fs/desktop_bridge.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(DesktopBridge, APathBelowABridgeBelongsToTheShareFolderItLiesIn) {
    // A mount on top of the bridge's folder and a mount point with an escaped space.
    const std::string table = "/dev/sda1 / ext4 rw 0 0\n"
                              "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid 0 0\n"
                              "gvfsd-fuse /home/u/my\\040bridge fuse.gvfsd-fuse rw 0 0\n"
                              "tmpfs /run/user/1000/gvfs/over tmpfs rw 0 0\n"
                              "server:/x /mnt/nfs nfs rw 0 0\n";
    const std::string dav = "/run/user/1000/gvfs/dav:host=h,ssl=false";
    struct Case {
        std::string path;
        std::optional<std::string> share;
    };
    const Case cases[] = {
        {dav, dav},
        {dav + "/a/b.txt", dav},
        {"/run/user/1000/gvfs//smb-share:server=s,share=x/f", "/run/user/1000/gvfs/smb-share:server=s,share=x"},
        {"/home/u/my bridge/sftp:host=h/x", "/home/u/my bridge/sftp:host=h"},
        {"/run/user/1000/gvfs", std::nullopt},
        {"/run/user/1000/gvfs/", std::nullopt},
        {"/run/user/1000/gvfs/over/file", std::nullopt},
        {"/run/user/1000/gvfsx/dav:host=h", std::nullopt},
        {"/mnt/nfs/dav:host=h", std::nullopt},
        {"relative/dav:host=h", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(bridge_share_folder(table, c.path), c.share) << c.path;
}

} // namespace
} // namespace vorna::core
