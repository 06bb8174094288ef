// Undo of a move killed at any step never loses or damages an item: a forked
// child moves the items unhindered, then undoes the move and is killed just
// before the n-th change of the Undo, for every n; after the recovery of the
// next start every item is whole where the move left it or back where it came
// from, and no work folder or journal record is left.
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

const std::vector<CrashItem> items = {{"f0", 20}, {"f1", 20}, {"s0", 0}, {"s1", 0}};

void prepare(const CrashRoot& root) {
    for (const CrashItem& item : items) write_crash_item(root / ("src/" + item.name), item);
    stdfs::create_directory(root / "dest");
    stdfs::create_directory(root / "trash");
}

enum class MoveKind { rename, across_devices };

// Moves the items from src to dest unhindered (by renames, or as between two
// devices: copy, then the original to the Trash), then undoes the move with
// `step` before each change of the Undo.
void run_undo_of_move(const CrashRoot& root, const Step& step, MoveKind kind) {
    bool undoing = false;
    const Step hook = [&] {
        if (undoing) step();
    };
    CountingCoreOs os(hook);
    HookedFileSystem fs(os);
    FolderTrash trash(root / "trash");
    core::TransferQueue queue;
    fs.before_change = hook;
    trash.before_each_step = hook;
    queue.journal = std::make_shared<CountingJournal>(root / "journal", hook);
    const std::string source_folder = root / "src/";
    if (kind == MoveKind::across_devices) {
        // src and dest act as two devices: only renames within src work.
        fs.on_rename = [source_folder](std::string_view from,
                                       std::string_view to) -> std::optional<core::FsResult<void>> {
            if (from.starts_with(source_folder) && !to.starts_with(source_folder))
                return std::unexpected(core::FsError::os(EXDEV));
            return std::nullopt;
        };
    }

    core::FileOperation move{.kind = core::OperationKind::Move, .destination = root / "dest"};
    for (const CrashItem& item : items) move.items.push_back(root / ("src/" + item.name));
    queue.push(core::TransferJob{std::move(move), 0, std::nullopt, {}});
    auto moved = core::run_next_transfer_job(queue, fs, trash);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(moved->failures.empty()) << moved->failures.front().first;
    fs.on_rename = nullptr;
    undoing = true;
    (void)core::undo_last_transfer(queue, fs, trash);
}

// Every item whole outside the Trash (at its source, at its destination or
// both), nothing damaged anywhere, no copy beyond the one the move made, and
// nothing left aside, held or recorded.
void check_items(const CrashRoot& root, const core::RecoveryReport& report, MoveKind kind) {
    for (const CrashItem& item : items) {
        SCOPED_TRACE("item " + item.name);
        const ItemState at_source = crash_item_state(root / ("src/" + item.name), item);
        const ItemState at_destination = crash_item_state(root / ("dest/" + item.name), item);
        const InTrash in_trash = crash_item_in_trash(root / "trash", item);
        EXPECT_NE(at_source, ItemState::Damaged);
        EXPECT_NE(at_destination, ItemState::Damaged);
        EXPECT_EQ(in_trash.damaged, 0);
        EXPECT_TRUE(at_source == ItemState::Complete || at_destination == ItemState::Complete);
        const int copies =
            (at_source == ItemState::Complete) + (at_destination == ItemState::Complete) + in_trash.complete;
        // A rename moves the one item; a move between devices made one copy.
        EXPECT_EQ(copies, kind == MoveKind::rename ? 1 : 2);
    }
    EXPECT_EQ(work_folders_in(root / "src"), std::vector<std::string>{});
    EXPECT_EQ(work_folders_in(root / "dest"), std::vector<std::string>{});
    EXPECT_EQ(report.held, std::vector<std::string>{});
    EXPECT_EQ(core::JournalStore(root / "journal").load_records().records.size(), 0u);
}

void kill_undo_at_every_step(MoveKind kind) {
    kill_at_every_step({.prepare = prepare,
                        .run = [kind](const CrashRoot& root, const Step& step) { run_undo_of_move(root, step, kind); },
                        .check = [kind](const CrashRoot& root, const core::RecoveryReport& report) {
                            check_items(root, report, kind);
                        }});
}

TEST(MoveUndoCrash, AnUndoOfARenamingMoveKilledAtAnyStepLeavesEachItemWholeAtOnePlace) {
    kill_undo_at_every_step(MoveKind::rename);
}

TEST(MoveUndoCrash, AnUndoOfAMoveAcrossDevicesKilledAtAnyStepLosesNothing) {
    kill_undo_at_every_step(MoveKind::across_devices);
}

} // namespace
} // namespace vorna::testing
