// Undo of the transfer history over the real file system and a folder Trash.
#include "core/transfers/transfer_undo.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/transfer_fixture.h"

namespace vorna::testing {
namespace {

using core::ConflictChoice;
using core::UndoOutcome;
using vorna::testing::read_file;
namespace stdfs = std::filesystem;

class TransferUndoTest : public TransferFixture {
protected:
    core::UndoResult undo() { return core::undo_last_transfer(queue, fs, trash); }
};

TEST_F(TransferUndoTest, WithAnEmptyHistoryThereIsNothingToUndo) {
    EXPECT_TRUE(std::holds_alternative<core::NothingToUndo>(undo()));
}

TEST_F(TransferUndoTest, SendsUnchangedCopiesToTheTrashNewestFirstAndForgetsEditedOnes) {
    temp.write_file("src/a.txt", "a");
    temp.write_file("src/b.txt", "b");
    temp.write_file("src/c.txt", "c");
    temp.make_folder("dest");
    copy({path("src/a.txt"), path("src/b.txt"), path("src/c.txt")}, path("dest"));
    std::ofstream(temp / "dest/c.txt", std::ios::app) << " edited";

    auto outcome = std::get<UndoOutcome>(undo());

    EXPECT_EQ(outcome.done, 2u);
    EXPECT_EQ(outcome.left, 0u);
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(names_in("trash"), (std::vector<std::string>{"1-b.txt", "2-a.txt"}));
    EXPECT_TRUE(queue.history.empty());
}

TEST_F(TransferUndoTest, ACopyTheTrashRefusesStaysForALaterUndo) {
    temp.write_file("src/a.txt", "a");
    temp.write_file("src/b.txt", "b");
    temp.make_folder("dest");
    copy({path("src/a.txt"), path("src/b.txt")}, path("dest"));
    trash.next_fault = FolderTrash::Fault::Refuse; // the first one tried: b.txt

    auto first = std::get<UndoOutcome>(undo());
    EXPECT_EQ(first.done, 1u);
    EXPECT_EQ(first.left, 1u);
    ASSERT_EQ(queue.history.size(), 1u);
    EXPECT_EQ(queue.history.back().copies.at(0).path, path("dest/b.txt"));

    auto second = std::get<UndoOutcome>(undo());
    EXPECT_EQ(second.done, 1u);
    EXPECT_TRUE(names_in("dest").empty());
}

TEST_F(TransferUndoTest, RenamesMovesBackAndKeepsTheReportWhenTheItemChanged) {
    temp.write_file("src/a.txt", "a");
    temp.write_file("src/b.txt", "b");
    temp.make_folder("dest");
    copy({path("src/a.txt")}, path("dest"), ConflictChoice::None, true);

    auto back = std::get<UndoOutcome>(undo());
    EXPECT_EQ(back.done, 1u);
    EXPECT_EQ(read_file(temp / "src/a.txt"), "a");

    copy({path("src/b.txt")}, path("dest"), ConflictChoice::None, true);
    stdfs::remove(temp / "dest/b.txt");
    temp.write_file("dest/b.txt", "another");
    auto refused = undo();
    ASSERT_TRUE(std::holds_alternative<core::TransferIssue>(refused));
    ASSERT_EQ(queue.history.size(), 1u);
    EXPECT_EQ(queue.history.back().renames.size(), 1u);
    EXPECT_EQ(read_file(temp / "dest/b.txt"), "another");
}

TEST_F(TransferUndoTest, ABatchRenameRunsAsAJobAndUndoTakesItBack) {
    temp.write_file("d/one.txt", "1");
    temp.write_file("d/two.txt", "2");
    temp.write_file("d/taken.txt", "t");
    auto refused = run(core::FileOperation{.kind = core::OperationKind::BatchRename,
                                           .items = {path("d/one.txt")},
                                           .names = {"taken.txt"}});
    ASSERT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(english(refused.failures[0].second), "This name is already in use.");

    auto renamed = run(core::FileOperation{.kind = core::OperationKind::BatchRename,
                                           .items = {path("d/one.txt"), path("d/two.txt")},
                                           .names = {"uno.txt", "dos.txt"}});
    EXPECT_EQ(renamed.created, (std::vector<std::string>{path("d/uno.txt"), path("d/dos.txt")}));
    EXPECT_EQ(std::get<UndoOutcome>(undo()).done, 2u);
    EXPECT_EQ(names_in("d"), (std::vector<std::string>{"one.txt", "taken.txt", "two.txt"}));
}

TEST_F(TransferUndoTest, AMoveAcrossDevicesComesBackFromTheTrashAndItsCopyGoesWhenStillEqual) {
    temp.write_file("src/tree/a.txt", "a");
    temp.write_file("src/other.txt", "o");
    temp.make_folder("dest");
    fs.move_across_devices(path("src/tree"));
    copy({path("src/tree")}, path("dest"), ConflictChoice::None, true);

    auto outcome = std::get<UndoOutcome>(undo());
    EXPECT_EQ(outcome.done, 1u);
    EXPECT_EQ(outcome.left, 0u);
    EXPECT_EQ(read_file(temp / "src/tree/a.txt"), "a");
    EXPECT_TRUE(names_in("dest").empty());
    // The windows list again both folders the undo changed.
    EXPECT_EQ(outcome.folders, (std::vector<std::string>{path("src"), path("dest")}));

    // A copy edited since the move differs from the restored original: the
    // pair stays pending and counts as left.
    fs.move_across_devices(path("src/other.txt"));
    copy({path("src/other.txt")}, path("dest"), ConflictChoice::None, true);
    std::ofstream(temp / "dest/other.txt", std::ios::app) << " edited";
    auto pending = std::get<UndoOutcome>(undo());
    EXPECT_EQ(pending.done, 1u);
    EXPECT_EQ(pending.left, 1u);
    EXPECT_EQ(read_file(temp / "src/other.txt"), "o");
    EXPECT_EQ(read_file(temp / "dest/other.txt"), "o edited");
    ASSERT_EQ(queue.history.back().pending_pairs.size(), 1u);
}

// A move off a volume without a Trash deletes its originals for good: the
// step cannot be reversed, and Undo says so, changes nothing and goes no
// further back, however often it is asked; a step made after it is undone
// as usual, and the one before stays as it is.
TEST_F(TransferUndoTest, AMoveThatDeletedItsOriginalsForGoodIsAStepUndoStopsAt) {
    temp.write_file("src/earlier.txt", "earlier");
    temp.write_file("src/later.txt", "later");
    temp.write_file("src/away/a.txt", "a");
    temp.write_file("src/away/inner/b.txt", "b");
    temp.make_folder("dest");
    copy({path("src/earlier.txt")}, path("dest"));
    trash.serves_items = false;
    fs.move_across_devices(path("src/away"));
    auto moved = run(core::FileOperation{.kind = core::OperationKind::Move,
                                         .items = {path("src/away")},
                                         .destination = path("dest"),
                                         .delete_originals_without_trash = true});
    ASSERT_TRUE(moved.failures.empty()) << english(moved.failures.at(0).second);
    ASSERT_FALSE(stdfs::exists(temp / "src/away"));
    trash.serves_items = true;
    const std::vector<std::string> all = {"away", "earlier.txt"};
    std::vector<std::string> trashed = names_in("trash");
    const auto refuses = [&] {
        auto refused = undo();
        ASSERT_TRUE(std::holds_alternative<core::TransferIssue>(refused));
        EXPECT_EQ(english(std::get<core::TransferIssue>(refused)),
                  "The last move cannot be undone: its originals were deleted permanently once their copies were in "
                  "place. Nothing was changed.");
        EXPECT_EQ(names_in("dest"), all);
        EXPECT_EQ(names_in("trash"), trashed);
        EXPECT_EQ(queue.history.size(), 2u);
    };
    refuses();
    refuses();

    copy({path("src/later.txt")}, path("dest"));
    EXPECT_EQ(std::get<UndoOutcome>(undo()).done, 1u);
    EXPECT_EQ(names_in("dest"), all);
    trashed.push_back("1-later.txt");
    refuses();
    EXPECT_EQ(read_file(temp / "dest/away/inner/b.txt"), "b");
}

TEST_F(TransferUndoTest, RestoresTrashedItemsAndKeepsTicketsTheTrashCannotRestore) {
    temp.write_file("a.txt", "a");
    temp.write_file("b.txt", "b");
    run(core::FileOperation{.kind = core::OperationKind::Trash, .items = {path("a.txt")}});
    trash.refuse_restore = true;
    auto kept = std::get<UndoOutcome>(undo());
    EXPECT_EQ(kept.left, 1u);
    trash.refuse_restore = false;
    auto restored = std::get<UndoOutcome>(undo());
    EXPECT_EQ(restored.done, 1u);
    EXPECT_EQ(read_file(temp / "a.txt"), "a");
}

// A copy set aside by Undo that could not be put back waits in its work
// folder; the next Undo sends it to the Trash and removes the emptied folder
// while that folder is still the one made.
TEST_F(TransferUndoTest, APendingCopyGoesLaterAndItsWorkFolderWithIt) {
    temp.write_file("copy.txt", "c");
    core::TransferReport report;
    report.copies.push_back({path("copy.txt"), core::list_tree(fs, path("copy.txt")).value()});
    queue.push_history(report);
    // Setting the copy aside works, the Trash then refuses, and its place is taken meanwhile.
    trash.next_fault = FolderTrash::Fault::Refuse;
    fs.on_rename = [&](std::string_view from, std::string_view) -> std::optional<core::FsResult<void>> {
        if (std::string_view(from).find(".vorna-work-") != std::string_view::npos) {
            temp.write_file("copy.txt", "newcomer");
        }
        return std::nullopt;
    };
    auto first = std::get<UndoOutcome>(undo());
    fs.on_rename = nullptr;
    ASSERT_EQ(first.pending.size(), 1u);
    EXPECT_EQ(first.left, 1u);
    EXPECT_EQ(read_file(first.pending[0]), "c");
    ASSERT_EQ(queue.history.back().held_aside.size(), 1u);

    auto second = std::get<UndoOutcome>(undo());
    EXPECT_EQ(second.done, 1u);
    EXPECT_EQ(second.left, 0u);
    for (const auto& name : names_in("")) EXPECT_FALSE(name.starts_with(".vorna-work-")) << name;
    EXPECT_EQ(read_file(temp / "copy.txt"), "newcomer");
}

} // namespace
} // namespace vorna::testing
