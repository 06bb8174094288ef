// The start-up check of transfers an earlier run left unfinished: a journal
// left by a killed copy is finished once per process, said once, and the
// window reloads; a scripted run or an empty journal shows nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "core/transfer/recovery_run.h"
#include "core/transfers/transfer_runner.h"
#include "testing/crash_loop.h"
#include "testing/folder_trash.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/message_sheet.h"
#include "ui/explorer/effects.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::CrashRoot;

std::string data_folder(const CrashRoot& root) {
    return root / "data";
}

// A move of src/a.txt to dest across "devices", in a child killed before its
// n-th change; its journal is the data folder's.
void move_killed_at(const CrashRoot& root, int n) {
    std::filesystem::create_directories(root / "src");
    std::filesystem::create_directories(root / "dest");
    std::filesystem::create_directories(root / "trash");
    std::ofstream(root / "src/a.txt") << "a";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int count = 0;
        const vorna::testing::Step step = [&] {
            if (++count == n) ::raise(SIGKILL);
        };
        vorna::testing::RealCoreOs os;
        vorna::testing::HookedFileSystem fs(os);
        const std::string source_folder = root / "src/";
        fs.on_rename = [&](std::string_view from, std::string_view to) -> std::optional<core::FsResult<void>> {
            if (from.starts_with(source_folder) && !to.starts_with(source_folder))
                return std::unexpected(core::FsError::os(EXDEV));
            return std::nullopt;
        };
        fs.before_change = step;
        vorna::testing::FolderTrash trash(root / "trash");
        trash.before_each_step = step;
        core::TransferQueue queue;
        queue.journal =
            std::make_shared<vorna::testing::CountingJournal>(core::transfer_recovery_folder(data_folder(root)), step);
        queue.push(core::TransferJob{core::FileOperation{.kind = core::OperationKind::Move,
                                                         .items = {root / "src/a.txt"},
                                                         .destination = root / "dest"},
                                     0,
                                     std::nullopt,
                                     {}});
        (void)core::run_next_transfer_job(queue, fs, trash);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

bool shows_interrupted(ExplorerHarness& h, const kelv::Entity<ExplorerView>& view) {
    const auto& sheet = h.read(view).sheet;
    const sheet::Message* message = sheet ? sheet->get_if<sheet::Message>() : nullptr;
    return message != nullptr && message->title == "Interrupted Transfers Found";
}

TEST(RecoveryCheck, ATransferLeftByAKilledRunIsReportedOnceAndTheWindowReloads) {
    // The first kill point whose journal the recovery reports on.
    int kill_at = 0;
    for (int n = 1; n < 60 && kill_at == 0; ++n) {
        CrashRoot probe;
        move_killed_at(probe, n);
        vorna::testing::RealCoreOs os;
        core::DiskFileSystem fs(os);
        const core::JournalStore store(core::transfer_recovery_folder(data_folder(probe)));
        if (core::recovery_report_text(core::recover_interrupted_transfers(fs, store, core::AllowAllPaths{}),
                                       core::UiLanguage::English)) {
            kill_at = n;
        }
    }
    ASSERT_NE(kill_at, 0) << "no kill point leaves a transfer to report";

    CrashRoot root;
    move_killed_at(root, kill_at);
    ScopedEnv script{"VORNA_UI_SCRIPT", std::nullopt};
    ExplorerHarness h(data_folder(root));
    vorna::testing::RealCoreOs os;
    auto counted = std::make_shared<vorna::testing::HookedFileSystem>(os);
    std::atomic<int> listings = 0;
    counted->before_list = [&, dest = root / "dest"](std::string_view folder) -> std::optional<core::FsError> {
        if (folder == dest) ++listings;
        return std::nullopt;
    };
    h.services.fs = counted;
    auto view = h.open(root / "dest");
    for (int i = 0; i < 3000 && !shows_interrupted(h, view); ++i) {
        std::this_thread::sleep_for(1ms);
        h.t.run_until_parked();
    }
    ASSERT_TRUE(shows_interrupted(h, view));
    ASSERT_TRUE(h.read(view).effects->recovery_summary.has_value());
    EXPECT_FALSE(h.read(view).effects->recovery_summary->empty());
    h.t.run_until_parked();
    EXPECT_GE(listings.load(), 2) << "the folder is listed again after the recovery";

    auto second = h.open(root / "dest");
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(second).sheet.has_value()) << "the check runs once a process";
}

// No report: a scripted run makes no check, and an empty journal says nothing.
TEST(RecoveryCheck, AScriptedRunOrAnEmptyJournalShowsNothing) {
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted);
        CrashRoot root;
        if (scripted) move_killed_at(root, 6);
        ScopedEnv script{"VORNA_UI_SCRIPT", scripted ? std::optional<std::string>("/nonexistent.json") : std::nullopt};
        ExplorerHarness h(data_folder(root));
        std::filesystem::create_directories(root / "dest");
        auto view = h.open(root / "dest");
        for (int i = 0; i < 3000 && !scripted && !h.read(view).effects->recovery_summary; ++i) {
            std::this_thread::sleep_for(1ms);
            h.t.run_until_parked();
        }
        EXPECT_EQ(h.read(view).effects->recovery_summary.has_value(), !scripted) << "a check is made unless scripted";
        EXPECT_FALSE(h.read(view).sheet.has_value()) << "nothing to say";
    }
}

} // namespace
} // namespace vorna::ui
