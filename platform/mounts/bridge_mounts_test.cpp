// The shares the desktop's FUSE bridge mounted: listed with the network
// mounts, and ejected through gio, on real WebDAV and SMB shares.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/mounts/gio_mount.h"
#include "platform/mounts/mount_table.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "testing/loopback_shares.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

TEST(BridgeMounts, TheBridgesFoldersOfSharesAreListedAndNothingElse) {
    vorna::testing::TempFolder temp;
    fs::create_directories(temp / "gvfs/smb-share:port=4450,server=127.0.0.1,share=share");
    fs::create_directories(temp / "gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav");
    fs::create_directories(temp / "gvfs/not a share");
    fs::create_directories(temp / "other/gvfs/smb-share:server=other,share=theirs");
    vorna::testing::ScopedEnv runtime;
    runtime.set("XDG_RUNTIME_DIR", temp.path().string());
    // Another session's bridge stands in the same table; its shares are not ours.
    const std::string table = "proc /proc proc rw 0 0\ngvfsd-fuse " + (temp / "gvfs").string() +
                              " fuse.gvfsd-fuse rw 0 0\n" + "gvfsd-fuse " + (temp / "elsewhere").string() +
                              " tmpfs rw 0 0\ngvfsd-fuse " + (temp / "other/gvfs").string() +
                              " fuse.gvfsd-fuse rw 0 0\nserver:/export /mnt/nfs nfs rw 0 0\n";
    const std::vector<NetworkMount> mounts = network_mounts_with_bridge(table);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].path, "/mnt/nfs");
    EXPECT_EQ(mounts[1].path, (temp / "gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav").string());
    EXPECT_TRUE(mounts[1].is_webdav);
    EXPECT_EQ(mounts[2].name, "smb-share:port=4450,server=127.0.0.1,share=share");
    EXPECT_FALSE(mounts[2].is_webdav);
    EXPECT_TRUE(can_eject(mounts[2].path, mounts));
    EXPECT_FALSE(can_eject((temp / "gvfs").string(), mounts));
}

TEST(BridgeMounts, SharesMountedThroughGioAreListedAndEjected) {
    vorna::testing::TempFolder temp;
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    for (const vorna::testing::LoopbackShare& share : {shares.dav(), shares.smb()}) {
        SCOPED_TRACE(share.address);
        const std::string path = share.mounted.string();
        const bool webdav = share.address.starts_with("dav:");
        const std::vector<NetworkMount> mounts = list_network_mounts();
        ASSERT_TRUE(std::ranges::any_of(mounts, [&](const NetworkMount& m) { return m.path == path && m.is_webdav == webdav; }));
        ASSERT_TRUE(can_eject(path));
        ASSERT_TRUE(eject_mount(path, GioLimits{}));
        // The bridge drops the folder once the daemon has let the mount go.
        EXPECT_TRUE(vorna::testing::eventually([&] {
            return !std::ranges::any_of(list_network_mounts(), [&](const NetworkMount& m) { return m.path == path; });
        }));
        EXPECT_TRUE(vorna::testing::eventually([&] { return !fs::exists(share.mounted); }));
    }
}

// Shares that ask for a user and password: gio mounts neither for a guest
// or with a wrong password, and each with the right one, where the bridge
// shows it.
TEST(BridgeMounts, SharesThatAskForAPasswordAreMountedOnlyWithIt) {
    vorna::testing::TempFolder temp;
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "s3cret pass"});
    ASSERT_EQ(shares.failure(), "");
    for (const vorna::testing::LoopbackShare& share : {shares.dav(), shares.smb()}) {
        SCOPED_TRACE(share.address);
        EXPECT_FALSE(shares.mounted(share)) << "nothing is mounted before the user signs in";
        const auto guest = vorna::testing::run_child({"gio", "mount", "-a", share.address},
                                                     {.time_limit = std::chrono::seconds(20), .input = ""});
        EXPECT_NE(guest.exit_code, 0) << guest.out;
        const auto wrong = vorna::testing::run_child(
            {"gio", "mount", share.address},
            {.time_limit = std::chrono::seconds(20), .input = shares.user() + "\nWORKGROUP\nwrong\n"});
        EXPECT_NE(wrong.exit_code, 0) << wrong.out;
        EXPECT_FALSE(shares.mounted(share));
        const auto right = vorna::testing::run_child({"gio", "mount", share.address}, {.input = shares.gio_answers()});
        ASSERT_EQ(right.exit_code, 0) << right.out << right.err;
        EXPECT_TRUE(vorna::testing::eventually([&] { return fs::is_directory(share.mounted); }));
    }
}

// A refused connection is told in gio's own words, without the complaints
// of the volume monitors this session lacks.
TEST(BridgeMounts, ARefusedConnectionShowsGiosMessageAlone) {
    vorna::testing::TempFolder temp;
    vorna::testing::LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    vorna::testing::ScopedEnv env;
    env.set("GVFS_REMOTE_VOLUME_MONITOR_IGNORE", std::nullopt);
    auto server = core::parse_remote_address("http://127.0.0.1:" + std::to_string(shares.port()) + "/nothing");
    ASSERT_TRUE(server);
    auto refused = mount_remote(core::RemoteServer{server->scheme, server->host, {"nothing"}, 1}, std::nullopt);
    ASSERT_FALSE(refused);
    const auto* failed = std::get_if<core::RemoteError::OpenFailed>(&refused.error().error);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->why.starts_with("gio: dav://127.0.0.1:1/nothing: ")) << failed->why;
    EXPECT_EQ(failed->why.find('\n'), std::string::npos) << failed->why;
}

} // namespace
} // namespace vorna::platform
