// Which paths lie on shares of the desktop's FUSE bridge, and which of those
// on WebDAV shares (written in place, since each rename costs the bridge).
#include "core/fs/desktop_bridge.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(DesktopBridge, PathsOnSharesAreKnownByTheirShareAndWebDavOnesApart) {
    const std::string dav = "/run/user/1000/gvfs/dav:host=h,ssl=false";
    const std::string davs = "/run/user/1000/gvfs/davs:host=h";
    const std::string smb = "/run/user/1000/gvfs/smb-share:server=s,share=x";
    struct Case {
        std::string path;
        bool webdav;
    };
    const Case cases[] = {
        {dav, true}, {dav + "/a/b.txt", true}, {davs + "/a", true}, {smb + "/a", false},
        {"/run/user/1000/gvfs", false}, {"/home/u/dav:host=h/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(on_bridge_webdav_share(c.path), c.webdav) << c.path;
    const std::vector<std::string> paths = {smb + "/a", "/home/u/x", dav + "/b", smb + "/c/d", dav};
    EXPECT_EQ(bridge_share_folders(paths), (std::vector<std::string>{smb, dav}));
}

} // namespace
} // namespace vorna::core
