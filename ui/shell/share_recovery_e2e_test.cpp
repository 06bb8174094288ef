// The real program started after a run was killed while it filled a folder
// on the WebDAV share of the test's own loopback nginx, which asks for a
// user and password: the killed run (a forked start whose recovery fills the
// folder of a verified staged copy on the share) dies at a moment drawn at
// random, the desktop's session starts anew with no share mounted, and the
// window opened next says nothing until the user signs in through Connect to
// Server; then it finishes the folder from what the share holds and says so
// in the Interrupted Transfers Found sheet, and the server holds the whole
// tree and nothing hidden.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "core/fs/local_file_system.h"
#include "core/transfer/journal_store.h"
#include "core/transfer/recovery_guard.h"
#include "core/transfer/recovery_run.h"
#include "testing/shares_in_the_window.h"
#include "testing/tree_contents.h"
#include "testing/real_core_os.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

// Two folders of two folders of six files. (A staged copy is filled by
// moving its files one by one, and the bridge stops answering after about 30
// moves onto the WebDAV share, with or without a kill: a larger tree would
// test the bridge's hang, not the recovery. A run itself writes there at the
// place instead.)
void make_nested_files(const fs::path& top) {
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            const fs::path folder = top / ("d" + std::to_string(a)) / ("e" + std::to_string(b));
            fs::create_directories(folder);
            for (int c = 0; c < 6; ++c)
                std::ofstream(folder / ("f" + std::to_string(c))) << "file " << a << b << c << std::string(c * 11, 'y');
        }
    }
}

class ShareRecoveryInTheWindow : public SharesInTheWindow {};

TEST_F(ShareRecoveryInTheWindow, AFolderWhoseFillOnWebDavWasKilledIsFinishedOnceTheUserSignsIn) {
    vorna::testing::LoopbackShares shares(temp / "shares", {.user = "vornauser", .password = "pw-Loop5"});
    ASSERT_EQ(shares.failure(), "");
    const vorna::testing::LoopbackShare dav = shares.dav();
    const fs::path source = start / "ftree";
    make_nested_files(source);
    std::ofstream(dav.served / "marker.txt") << "marker";

    // The run before: signed in, its copy staged and verified on the share,
    // killed while it filled the folder at its name.
    const std::string journal = core::transfer_recovery_folder((temp / "data").string());
    vorna::testing::RealCoreOs os;
    core::DiskFileSystem disk(os);
    const auto mounted = run_child({"gio", "mount", dav.address}, {.input = shares.gio_answers()});
    ASSERT_EQ(mounted.exit_code, 0) << mounted.out << mounted.err;
    ASSERT_TRUE(eventually([&] { return shares.mounted(dav); }));
    {
        auto writer = std::make_shared<core::JournalStore>(journal);
        auto guard = core::RecoveryGuard::begin(
            disk, writer, source.string(), dav.mounted.string(), "ftree", false,
            core::transfer_recovery::SourceItem{*disk.fingerprint(source.string()), *disk.identity(source.string())});
        ASSERT_TRUE(guard) << guard.error().display_text();
        const auto staged = run_child({"cp", "-r", source.string(), guard->staged_path()});
        ASSERT_EQ(staged.exit_code, 0) << staged.err;
        ASSERT_TRUE(guard->record_payload());
    }
    const unsigned seed = std::random_device{}();
    std::mt19937 draw(seed);
    const std::size_t kill_at = std::uniform_int_distribution<std::size_t>(1, 23)(draw);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("killed at " + std::to_string(kill_at) + " files on the server, seed " + std::to_string(seed));
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        (void)core::recover_interrupted_transfers(disk, core::JournalStore(journal), core::AllowAllPaths{});
        ::_exit(0);
    }
    (void)eventually([&] {
        int status = 0;
        return vorna::testing::files_in_tree(dav.served / "ftree") >= kill_at || ::waitpid(killed, &status, WNOHANG) == killed;
    });
    ::kill(killed, SIGKILL);
    // The session ends with it; the next one has no share mounted.
    ASSERT_EQ(shares.restart_bridge(), "");
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(fs::exists(dav.served / "ftree")) << "the fill had begun";
    ASSERT_TRUE(vorna::testing::holds_work_folder(dav.served));

    RunningChild program = launch({start.string()}, {machine_mounts()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    ASSERT_TRUE(find_node(row_named("ftree"))) << output();
    ASSERT_TRUE(eventually([&] { return read_text(log_file()).find("transfer recovery checked") != std::string::npos; }))
        << read_text(log_file());
    EXPECT_FALSE(shown(id_is("message-detail"))) << "a share not mounted is waited for without a word";

    sign_in_to(id, shares, dav);
    const auto finished = [](const DumpNode& n) {
        return n.element_id == "message-detail" &&
               n.label == "File transfers left unfinished by the previous run were found.\n1 item was finished: ftree";
    };
    EXPECT_TRUE(find_node(finished)) << output();
    screenshot(*window, "share-recovery-finished.png");
    EXPECT_EQ(vorna::testing::tree_contents(dav.served / "ftree"), vorna::testing::tree_contents(source));
    EXPECT_FALSE(vorna::testing::holds_work_folder(dav.served)) << "nothing hidden stays on the server";
    EXPECT_TRUE(core::JournalStore(journal).load_records().records.empty());
}

} // namespace
} // namespace vorna::ui::e2e
