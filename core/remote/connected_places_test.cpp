#include "core/remote/connected_places.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

class ConnectedPlacesTest : public vorna::testing::TempFolderTest {
protected:
    ConnectedPlaces places;
    std::uint64_t device_of(const std::filesystem::path& path) const {
        struct stat st{};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_dev;
    }
};

TEST_F(ConnectedPlacesTest, WebDavFoldersOfTheVirtualFileSystem) {
    const std::pair<std::string_view, bool> cases[] = {
        {"/run/user/1000/gvfs/dav:host=server,ssl=true/docs", true},
        {"/run/user/1000/gvfs/davs:host=server", true},
        {"/run/user/abc/gvfs/dav:host=server", false},
        {"/run/user//gvfs/dav:host=server", false},
        {"/home/me/.gvfs/davs:host=server/x", true},
        {"\\home\\me\\.gvfs\\dav:host=server", true},
        {"/run/user/1000/gvfs/smb-share:server=server,share=x", false},
        {"/run/user/1000/gvfs", false},
        {"/srv/run/user/1000/gvfs/dav:host=s", true},
        {"/home/me/docs", false},
    };
    for (const auto& [path, remote] : cases)
        EXPECT_EQ(places.path_on_remote_place(1, folder(std::string(path))), remote) << path;
    EXPECT_FALSE(places.path_on_remote_place(1, Location{Location::Trash{}}));
    EXPECT_FALSE(places.path_on_remote_place(1, Location{Location::Tag{"/run/user/1/gvfs/dav:host=x"}}));
}

TEST_F(ConnectedPlacesTest, RemoteRootsCoverTheirFolders) {
    places.register_remote_root("/mnt/nfs");
    places.register_remote_root("/mnt/nfs");
    EXPECT_TRUE(places.path_on_remote_place(1, folder("/mnt/nfs")));
    EXPECT_TRUE(places.path_on_remote_place(1, folder("/mnt/nfs/a/b")));
    EXPECT_FALSE(places.path_on_remote_place(1, folder("/mnt/nfs2")));
}

TEST_F(ConnectedPlacesTest, RegisteringAndForgetting) {
    places.register_connected_place("/m/a", "/m/a", 7);
    places.register_connected_place("/m/a", "/m/a", 7);
    auto list = places.places();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, 2u); // the second registration replaced the first
    places.register_connected_place("/m/a", "\\\\server\\DavWWWRoot", std::nullopt);
    places.register_connected_place("/m/b", "/m/b", std::nullopt);
    list = places.places();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], (ConnectedPlace{.mount = "/m/a", .name = "\\\\server\\DavWWWRoot", .id = 3}));
    EXPECT_TRUE(places.path_on_remote_place(1, folder("\\\\server\\DavWWWRoot\\x")));

    places.forget_connected_place("/m/a/");
    list = places.places();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mount, "/m/b");
}

TEST_F(ConnectedPlacesTest, APlaceWhoseFolderMovedGoesStaleForLaterWindows) {
    const auto mount = temp.make_folder("mnt").string();
    const auto gone = (temp / "gone").string();
    const auto real = device_of(mount);
    places.register_connected_place(mount, mount, real + 1); // the server's device, now gone
    places.register_connected_place(gone, gone, 5);           // unreadable: keeps counting
    places.register_connected_place(mount + "/nodev", mount + "/nodev", std::nullopt);
    const auto before = places.stale_generation();
    EXPECT_EQ(before, 1u);
    EXPECT_TRUE(places.path_on_remote_place(before, folder(mount + "/x")));

    places.refresh_connected_places();
    const auto after = places.stale_generation();
    EXPECT_EQ(after, 2u);
    EXPECT_TRUE(places.path_on_remote_place(before, folder(mount + "/x")));
    EXPECT_FALSE(places.path_on_remote_place(after, folder(mount + "/x")));
    EXPECT_TRUE(places.path_on_remote_place(after, folder(gone + "/x")));
    EXPECT_TRUE(places.path_on_remote_place(after, folder(mount + "/nodev/y")));

    // A second refresh keeps the first mark.
    places.refresh_connected_places();
    EXPECT_EQ(places.stale_generation(), 2u);
    EXPECT_TRUE(places.path_on_remote_place(before, folder(mount + "/x")));
}

} // namespace
} // namespace vorna::core
