// Items set aside on their way to the Trash, by a checked move to the Trash
// or by Undo sending copies there, are never lost or stranded by a kill: a
// forked child runs the job and is killed just before its n-th change, for
// every n, and after the recovery of the next start every item is whole at
// its place or whole in the Trash, and no work folder is left beside it.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transfers/transfer_runner.h"
#include "core/transfers/transfer_undo.h"
#include "testing/crash_loop.h"
#include "testing/folder_trash.h"
#include "testing/hooked_file_system.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;

const std::vector<CrashItem> items = {{"f0", 20}, {"f1", 20}, {"f2", 20}, {"s0", 0}, {"s1", 0}};

// The items in `folder`, and an empty Trash.
CrashSteps::Prepare prepare_in(std::string folder) {
    return [folder](const CrashRoot& root) {
        for (const CrashItem& item : items) write_crash_item(root / (folder + "/" + item.name), item);
        stdfs::create_directory(root / "trash");
    };
}

// The system, a Trash and a journal with `step` before each of their changes.
struct Hooked {
    Hooked(const CrashRoot& root, const Step& step) : os(step), fs(os), trash(root / "trash") {
        fs.before_change = step;
        trash.before_each_step = step;
        queue.journal = std::make_shared<CountingJournal>(root / "journal", step);
    }
    CountingCoreOs os;
    HookedFileSystem fs;
    FolderTrash trash;
    core::TransferQueue queue;
};

void run_checked_trash(const CrashRoot& root, const Step& step) {
    Hooked hooked(root, step);
    const std::string folder_path = root / "d";
    auto folder = hooked.fs.open_dir(folder_path).value();
    core::FileOperation operation{.kind = core::OperationKind::CheckedTrash};
    for (const CrashItem& item : items) {
        auto meta = folder.child_metadata(item.name).value();
        operation.items.push_back(folder_path + "/" + item.name);
        operation.trash_targets.push_back(core::TrashTarget{.folder = folder_path,
                                                            .name = item.name,
                                                            .fingerprint = meta.fingerprint(),
                                                            .companion = std::nullopt,
                                                            .folder_device = folder.identity().device,
                                                            .folder_inode = folder.identity().inode,
                                                            .item_device = meta.device,
                                                            .item_inode = meta.inode});
    }
    hooked.queue.push(core::TransferJob{std::move(operation), 0, std::nullopt, {}});
    (void)core::run_next_transfer_job(hooked.queue, hooked.fs, hooked.trash);
}

// Copies the items from src to dest unhindered, then undoes the copy with
// `step` before each change of the Undo.
void run_undo_of_copy(const CrashRoot& root, const Step& step) {
    bool undoing = false;
    Hooked hooked(root, [&] {
        if (undoing) step();
    });
    stdfs::create_directory(root / "dest");
    core::FileOperation copy{.kind = core::OperationKind::Copy, .destination = root / "dest"};
    for (const CrashItem& item : items) copy.items.push_back(root / ("src/" + item.name));
    hooked.queue.push(core::TransferJob{std::move(copy), 0, std::nullopt, {}});
    auto copied = core::run_next_transfer_job(hooked.queue, hooked.fs, hooked.trash);
    ASSERT_TRUE(copied && copied->failures.empty());
    undoing = true;
    (void)core::undo_last_transfer(hooked.queue, hooked.fs, hooked.trash);
}

// Each item of `folder` is whole either there or in the Trash, never both,
// and nothing is left aside or held.
void check_at_place_or_in_trash(const CrashRoot& root, const core::RecoveryReport& report, const std::string& folder) {
    for (const CrashItem& item : items) {
        SCOPED_TRACE("item " + item.name);
        const ItemState at_place = crash_item_state(root / (folder + "/" + item.name), item);
        const InTrash in_trash = crash_item_in_trash(root / "trash", item);
        EXPECT_NE(at_place, ItemState::Damaged);
        EXPECT_EQ(in_trash.damaged, 0);
        EXPECT_EQ((at_place == ItemState::Complete ? 1 : 0) + in_trash.complete, 1);
    }
    EXPECT_EQ(work_folders_in(root / folder), std::vector<std::string>{});
    EXPECT_EQ(report.held, std::vector<std::string>{});
    EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
}

// Runs the kill loop; some kill must have left an item aside for the
// recovery to put back, or the test would prove nothing.
void kill_and_check(CrashSteps::Prepare prepare, std::function<void(const CrashRoot&, const Step&)> run,
                    const std::string& folder, const std::function<void(const CrashRoot&)>& more_checks = {}) {
    int put_back = 0;
    kill_at_every_step({.prepare = std::move(prepare),
                        .run = std::move(run),
                        .check = [&](const CrashRoot& root, const core::RecoveryReport& report) {
                            check_at_place_or_in_trash(root, report, folder);
                            if (more_checks) more_checks(root);
                            if (!report.originals_left.empty()) ++put_back;
                        }});
    EXPECT_GT(put_back, 0);
}

TEST(TrashCrash, ACheckedTrashKilledAtAnyStepLeavesEachItemInPlaceOrInTheTrash) {
    kill_and_check(prepare_in("d"), run_checked_trash, "d");
}

TEST(TrashCrash, AnUndoOfACopyKilledAtAnyStepLeavesEachCopyInPlaceOrInTheTrash) {
    kill_and_check(prepare_in("src"), run_undo_of_copy, "dest", [](const CrashRoot& root) {
        // The sources of the copy are untouched.
        for (const CrashItem& item : items) {
            EXPECT_EQ(crash_item_state(root / ("src/" + item.name), item), ItemState::Complete) << item.name;
        }
        EXPECT_EQ(work_folders_in(root / "src"), std::vector<std::string>{});
    });
}

} // namespace
} // namespace vorna::testing
