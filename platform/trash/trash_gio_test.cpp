// The trash is shared with the desktop's other programs: what we put in, the
// desktop's own tool sees, and what it put in, we list and put back.
#include <gtest/gtest.h>

#include "platform/trash/trash_browser.h"
#include "platform/trash/trash_mover.h"
#include "testing/trash_home.h"
#include "test_support/child_process.h"

namespace vorna::platform {
namespace {

namespace stdfs = std::filesystem;
using testing::read_file;
using testing::run_child;
using testing::TrashTest;

class TrashGioTest : public TrashTest {
protected:
    // gio in the test's home; listing trash:// needs its daemon, started on
    // a session bus of its own.
    testing::ChildResult gio(std::vector<std::string> args, bool with_bus = false) const {
        std::vector<std::string> argv = {"gio"};
        if (with_bus) argv = {"dbus-run-session", "--", "gio"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_child(argv, {.time_limit = std::chrono::seconds(30),
                                .extra_environment = {"HOME=" + path("home"),
                                                      "XDG_DATA_HOME=" + path("home/.local/share")}});
    }
};

TEST_F(TrashGioTest, GioListsWhatWeTrashed) {
    temp.write_file("d/ours é.txt", "ours");
    ASSERT_TRUE(TrashMover().trash(path("d/ours é.txt")));
    const testing::ChildResult listed = gio({"list", "-a", "standard::name", "trash://"}, true);
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("ours é.txt"), std::string::npos) << listed.out;
    const testing::ChildResult info = gio({"info", "-a", "trash::orig-path", "trash:///ours é.txt"}, true);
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
