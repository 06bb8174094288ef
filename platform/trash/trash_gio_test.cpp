// The trash is shared with the desktop's other programs: what we put in, the
// desktop's own tool sees, and what it put in, we list and put back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "testing/trash_home.h"
#include "test_support/child_process.h"
#include "test_support/dbus_session.h"
#include "test_support/patience.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::run_child;
using testing::TrashTest;

class TrashGioTest : public TrashTest {
protected:
    // gio in the test's home (the fixture's HOME and XDG_DATA_HOME).
    static testing::ChildResult gio(std::vector<std::string> args) {
        args.insert(args.begin(), "gio");
        return run_child(args);
    }

    // Listing trash:// needs the desktop's file daemon on a session bus (both
    // the test's own), and the trash backend, which the daemon starts on the
    // first call that asks. On a busy machine that start can outlast gio's own
    // D-Bus timeout (25 s, "Timeout was reached"), so the test asks until the
    // backend answers, within the shared patience, before the call it checks.
    bool trash_backend_answers() {
        auto bus = testing::DbusDaemon::start(temp.make_folder("bus"));
        if (!bus) {
            ADD_FAILURE() << "no private bus: " << bus.error();
            return false;
        }
        bus_ = std::move(*bus);
        const std::string run = temp.make_folder("run").string();
        ::chmod(run.c_str(), 0700);
        env.set("DBUS_SESSION_BUS_ADDRESS", bus_->address())
            .set("XDG_RUNTIME_DIR", run)
            .set("GIO_USE_VOLUME_MONITOR", "unix")
            .set("GVFS_REMOTE_VOLUME_MONITOR_IGNORE", "1")
            .set("GVFS_DISABLE_FUSE", "1");
        daemon_.emplace(testing::RunningChild::start({"/usr/libexec/gvfsd"}, {}, path("gvfsd.txt")));
        testing::ChildResult asked;
        const bool answered = testing::eventually([&] {
            asked = gio({"info", "-a", "standard::name", "trash://"});
            return asked.exit_code == 0;
        });
        if (!answered) ADD_FAILURE() << "the trash backend never answered: " << asked.err << read_file(temp / "gvfsd.txt");
        return answered;
    }

    // The daemon ends before its bus, and both before the folder they use.
    std::optional<testing::DbusDaemon> bus_;
    std::optional<testing::RunningChild> daemon_;
};

TEST_F(TrashGioTest, GioListsWhatWeTrashed) {
    temp.write_file("d/ours é.txt", "ours");
    ASSERT_TRUE(TrashMover().trash(path("d/ours é.txt")));
    ASSERT_TRUE(trash_backend_answers());
    const testing::ChildResult listed = gio({"list", "-a", "standard::name", "trash://"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("ours é.txt"), std::string::npos) << listed.out;
    const testing::ChildResult info = gio({"info", "-a", "trash::orig-path", "trash:///ours é.txt"});
    // gio prints bytes beyond ASCII as escapes.
    EXPECT_NE(info.out.find("trash::orig-path: " + path("d/ours \\xc3\\xa9.txt")), std::string::npos)
        << info.out << info.err;
}

TEST_F(TrashGioTest, WePutBackWhatGioTrashed) {
    temp.write_file("d/sub/theirs %.txt", "theirs");
    const testing::ChildResult trashed = gio({"trash", path("d/sub/theirs %.txt")});
    ASSERT_EQ(trashed.exit_code, 0) << trashed.err;
    ASSERT_FALSE(stdfs::exists(temp / "d/sub/theirs %.txt"));
    stdfs::remove_all(temp / "d");

    const TrashBrowser browser([] { return std::vector<std::string>{}; });
    auto listed = browser.list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, "theirs %.txt");
    EXPECT_EQ(listed->front().original_path, path("d/sub/theirs %.txt"));
    EXPECT_TRUE(listed->front().deleted_at);
    ASSERT_TRUE(browser.restore(listed->front()));
    EXPECT_EQ(read_file(temp / "d/sub/theirs %.txt"), "theirs");
    EXPECT_TRUE(stdfs::is_empty(home_trash() + "/info"));
}

} // namespace
} // namespace vorna::platform
