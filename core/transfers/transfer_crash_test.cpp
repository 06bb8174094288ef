// A transfer killed at any point, then recovered at the next start, loses
// nothing and leaves no silent duplicate. A forked child runs a move (across
// devices) or a copy of a tree of 300 files and is killed with SIGKILL just
// before its n-th change (a file-system change, a journal write or a Trash
// call), for every n; the recovery then runs on its journal, and every file
// must still exist, intact, at its source, at its target or (the original of
// a move) in the Trash; never only in a work folder beside the source.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfers/transfer_runner.h"
#include "testing/crash_loop.h"
#include "testing/folder_trash.h"
#include "testing/hooked_file_system.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

const std::vector<CrashItem> folders = {{"f0", 75}, {"f1", 75}, {"f2", 75}, {"f3", 75}};

void prepare(const CrashRoot& root) {
    for (const CrashItem& folder : folders) write_crash_item(root / ("src/" + folder.name), folder);
    stdfs::create_directory(root / "dest");
    stdfs::create_directory(root / "trash");
}

// Runs the transfer; `step` runs before every change it makes. Without a
// Trash, a move deletes its originals for good, as the user agreed. In
// place, the copies are written at their names, as onto a WebDAV share.
void run_transfer(const CrashRoot& root, bool move, const Step& step, const std::vector<CrashItem>& items = folders,
                  bool with_trash = true, bool in_place = false) {
    WorkFolderCountingCoreOs os(step);
    HookedFileSystem fs(os);
    fs.in_place = [in_place](std::string_view) { return in_place; };
    FolderTrash trash(root / "trash");
    trash.serves_items = with_trash;
    const std::string source_folder = root / "src/";
    fs.on_rename = [&](std::string_view from, std::string_view to) -> std::optional<core::FsResult<void>> {
        // src and dest act as two devices: only renames within src work.
        if (from.starts_with(source_folder) && !to.starts_with(source_folder)) {
            return std::unexpected(core::FsError::os(EXDEV));
        }
        return std::nullopt;
    };
    fs.before_change = step;
    trash.before_each_step = step;
    core::TransferQueue queue;
    queue.journal = std::make_shared<CountingJournal>(root / "journal", step);
    core::FileOperation operation{.kind = move ? core::OperationKind::Move : core::OperationKind::Copy,
                                  .destination = root / "dest",
                                  .delete_originals_without_trash = !with_trash};
    for (const CrashItem& folder : items) operation.items.push_back(root / ("src/" + folder.name));
    queue.push(core::TransferJob{std::move(operation), 0, std::nullopt, {}});
    (void)core::run_next_transfer_job(queue, fs, trash);
}

void check_after_recovery(const CrashRoot& root, bool move, const core::RecoveryReport& report) {
    for (const auto& name : stdfs::directory_iterator(root / "dest")) {
        const std::string leaf = name.path().filename().string();
        EXPECT_TRUE(leaf.size() >= 2 && leaf[0] == 'f') << leaf;
    }
    // Whether the kill came before anything was staged (the work folder just
    // made, or not yet) or after, the recovery finishes the transfer or
    // removes what it had begun: no work folder, record or half-written
    // record stays, and nothing is left for the user to deal with. An
    // original set aside on its way to the Trash is put back (or was taken by
    // the Trash).
    EXPECT_EQ(work_folders_in(root / "src"), std::vector<std::string>{});
    EXPECT_EQ(work_folders_in(root / "dest"), std::vector<std::string>{});
    EXPECT_EQ(report.held, std::vector<std::string>{});
    EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
    for (const CrashItem& folder : folders) {
        const std::string source = root / ("src/" + folder.name);
        const ItemState at_source = crash_item_state(source, folder);
        const ItemState at_target = crash_item_state(root / ("dest/" + folder.name), folder);
        SCOPED_TRACE("folder " + folder.name);
        EXPECT_NE(at_source, ItemState::Damaged);
        EXPECT_NE(at_target, ItemState::Damaged);
        if (!move) {
            EXPECT_EQ(at_source, ItemState::Complete);
            continue;
        }
        EXPECT_TRUE(at_source == ItemState::Complete || at_target == ItemState::Complete);
        // The original of a move is at its place or in the Trash, unless the
        // copy was never published (then the original is at its place).
        if (at_target == ItemState::Complete) {
            EXPECT_TRUE(at_source == ItemState::Complete || crash_item_in_trash(root / "trash", folder).complete > 0);
        }
        if (at_source == ItemState::Complete && at_target == ItemState::Complete) {
            // Both remain only where the recovery tells the user so.
            EXPECT_NE(std::ranges::find(report.originals_left, source), report.originals_left.end());
        }
    }
}

void crash_and_recover(bool move, bool in_place = false) {
    kill_at_every_step({.prepare = prepare,
                        .run = [&](const CrashRoot& root, const Step& step) {
                            run_transfer(root, move, step, folders, true, in_place);
                        },
                        .check = [&](const CrashRoot& root, const core::RecoveryReport& report) {
                            check_after_recovery(root, move, report);
                        }});
}

TEST(TransferCrash, AMoveKilledAtAnyStepIsFinishedOrHeldByTheRecovery) { crash_and_recover(true); }

// Killed while it deletes an original for good, file by file, a move leaves
// no gutted original for the user to weigh against the whole copy: the
// recovery finishes the delete the user agreed to, or the original is whole.
TEST(TransferCrash, AMoveKilledWhileItDeletesItsOriginalForGoodLeavesItWholeOrGone) {
    const std::vector<CrashItem> small = {{"f0", 8}, {"f1", 0}};
    kill_at_every_step(
        {.prepare =
             [&](const CrashRoot& root) {
                 for (const CrashItem& folder : small) write_crash_item(root / ("src/" + folder.name), folder);
                 stdfs::create_directory(root / "dest");
                 stdfs::create_directory(root / "trash");
             },
         .run = [&](const CrashRoot& root, const Step& step) { run_transfer(root, true, step, small, false); },
         .check = [&](const CrashRoot& root, const core::RecoveryReport& report) {
             EXPECT_EQ(work_folders_in(root / "src"), std::vector<std::string>{});
             EXPECT_EQ(report.held, std::vector<std::string>{});
             EXPECT_EQ(report.move_unconfirmed, std::vector<std::string>{});
             EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
             for (const CrashItem& item : small) {
                 SCOPED_TRACE("item " + item.name);
                 const std::string source = root / ("src/" + item.name);
                 const ItemState at_source = crash_item_state(source, item);
                 const ItemState at_target = crash_item_state(root / ("dest/" + item.name), item);
                 EXPECT_NE(at_source, ItemState::Damaged);
                 EXPECT_NE(at_target, ItemState::Damaged);
                 EXPECT_TRUE(at_source == ItemState::Complete || at_target == ItemState::Complete);
                 if (at_source == ItemState::Complete && at_target == ItemState::Complete)
                     EXPECT_NE(std::ranges::find(report.originals_left, source), report.originals_left.end());
             }
         }});
}
TEST(TransferCrash, ACopyKilledAtAnyStepLeavesTheSourceAndAWholeOrNoCopy) { crash_and_recover(false); }

// Written at its place, a copy killed before the journal vouched for it is
// taken away by the recovery, and one it vouched for stays: nothing partly
// written is left at the name.
TEST(TransferCrash, ACopyWrittenInPlaceKilledAtAnyStepLeavesAWholeOrNoCopy) { crash_and_recover(false, true); }
TEST(TransferCrash, AMoveWrittenInPlaceKilledAtAnyStepIsFinishedOrHeldByTheRecovery) { crash_and_recover(true, true); }

} // namespace
} // namespace vorna::testing
