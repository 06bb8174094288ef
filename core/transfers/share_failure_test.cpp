// What a failure on a share reads, over a folder laid out as the desktop's
// bridge lays out its mounts: a share whose folder went from the bridge was
// disconnected, a call that timed out met a server that stopped answering,
// and a refused folder rename within one share is the server's limit.
#include "core/transfers/share_failure.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;

class ShareFailureTest : public vorna::testing::TempFolderTest {
protected:
    ShareFailureTest() {
        stdfs::create_directories(dav / "box");
        stdfs::create_directories(smb / "shelf");
        stdfs::create_directories(temp / "home");
    }
    std::optional<TextId> read(std::string_view item, std::string_view destination, const FsError& error) const {
        auto message = share_failure(fs, {item, destination}, error);
        return message ? std::optional<TextId>(message->id) : std::nullopt;
    }
    vorna::testing::RealCoreOs os;
    DiskFileSystem fs{os};
    stdfs::path bridge = temp / "run" / "gvfs";
    stdfs::path dav = bridge / "dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav";
    stdfs::path smb = bridge / "smb-share:port=4450,server=127.0.0.1,share=share";
};

TEST_F(ShareFailureTest, AShareWhoseFolderLeftTheBridgeWasDisconnected) {
    const std::string home = (temp / "home" / "big.bin").string();
    const std::string onto = (dav / "box").string();
    const struct {
        const char* what;
        FsError error;
        std::optional<TextId> mounted;
        std::optional<TextId> gone;
    } cases[] = {
        {"input/output error", FsError::os(EIO), std::nullopt, text::share_disconnected},
        {"not found", FsError::os(ENOENT), std::nullopt, text::share_disconnected},
        {"not connected", FsError::os(ENOTCONN), std::nullopt, text::share_disconnected},
        {"no space", FsError::os(ENOSPC), std::nullopt, std::nullopt},
        {"timed out", FsError::os(ETIMEDOUT), text::share_stopped_answering, text::share_stopped_answering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(home, onto, c.error), c.mounted);
        EXPECT_EQ(read(home, (temp / "home").string(), c.error), c.mounted) << "no share on the way";
    }
    stdfs::remove_all(dav);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(home, onto, c.error), c.gone);
        EXPECT_EQ(read(onto, home, c.error), c.gone) << "the item on the share";
        EXPECT_EQ(read(home, (smb / "shelf").string(), c.error), c.mounted) << "another share, still mounted";
    }
    // A bridge that no longer answers lists nothing: every share on it is gone.
    stdfs::remove_all(bridge);
    EXPECT_EQ(read(home, (smb / "shelf").string(), FsError::os(ENOTCONN)), text::share_disconnected);
}

TEST_F(ShareFailureTest, AFolderRenameTheServerRefusesWithinOneShareIsItsLimit) {
    const std::string box = (dav / "box").string();
    const std::string shelf = (smb / "shelf").string();
    const struct {
        const char* what;
        std::string folder;
        std::string target;
        FsError error;
        bool refused;
    } cases[] = {
        {"within the share", box, (dav / "shelf" / "box").string(), FsError::os(EIO), true},
        {"not supported", box, (dav / "shelf" / "box").string(), FsError::os(EOPNOTSUPP), true},
        {"another failure", box, (dav / "shelf" / "box").string(), FsError::os(ENOSPC), false},
        {"onto another share", box, (smb / "box").string(), FsError::os(EIO), false},
        {"off the share", box, (temp / "home" / "box").string(), FsError::os(EIO), false},
        // An SMB server's refusal means what it says.
        {"within an SMB share, refused", shelf, (smb / "moved").string(), FsError::os(EPERM), false},
        {"within an SMB share, I/O error", shelf, (smb / "moved").string(), FsError::os(EIO), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto message = folder_move_refused(fs, c.folder, c.target, c.error);
        EXPECT_EQ(message ? std::optional<TextId>(message->id) : std::nullopt,
                  c.refused ? std::optional<TextId>(text::share_cannot_move_folders) : std::nullopt);
    }
    stdfs::remove_all(dav);
    EXPECT_FALSE(folder_move_refused(fs, box, (dav / "shelf" / "box").string(), FsError::os(EIO)))
        << "a share disconnected meanwhile is no refusal";
}

} // namespace
} // namespace vorna::core
