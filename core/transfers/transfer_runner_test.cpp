// The transfer runner over the real file system: staged, verified copies,
// moves, conflicts, and the way a move's original goes to the Trash.
#include "core/transfers/transfer_runner.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "core/transfers/checked_trash.h"
#include "testing/fault_core_os.h"
#include "testing/loopback_shares.h"
#include "testing/locked_folder.h"
#include "testing/transfer_fixture.h"

namespace vorna::testing {
namespace {

using core::ConflictChoice;
using core::FileOperation;
using core::OperationKind;
using vorna::testing::read_file;

using TransferRunnerTest = TransferFixture;

TEST_F(TransferRunnerTest, CopiesFilesAndTreesThroughAVerifiedStageAndRecordsThemForUndo) {
    temp.write_file("src/a.txt", "alpha");
    temp.write_file("src/tree/inner/b.txt", "beta");
    temp.make_folder("dest");

    const auto outcome = copy({path("src/a.txt"), path("src/tree")}, path("dest"));

    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.created, (std::vector<std::string>{path("dest/a.txt"), path("dest/tree")}));
    EXPECT_EQ(read_file(temp / "dest/a.txt"), "alpha");
    EXPECT_EQ(read_file(temp / "dest/tree/inner/b.txt"), "beta");
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"a.txt", "tree"})); // no work folder left
    EXPECT_EQ(journal_records(), 0u);
    ASSERT_EQ(queue.history.size(), 1u);
    const auto& copies = queue.history.back().copies;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[1].path, path("dest/tree"));
    ASSERT_TRUE(copies[1].manifest);
    EXPECT_EQ(copies[1].manifest->size(), 3u); // tree, /inner, /inner/b.txt
}

TEST_F(TransferRunnerTest, TakenNamesFailAreSkippedOrGetNumberedNames) {
    temp.write_file("src/x.txt", "new");
    temp.write_file("dest/x.txt", "old");
    temp.write_file("dest/x (2).txt", "old 2");

    auto none = copy({path("src/x.txt")}, path("dest"));
    ASSERT_EQ(none.failures.size(), 1u);
    EXPECT_EQ(english(none.failures[0].second), "This name is already in use.");

    auto skip = copy({path("src/x.txt")}, path("dest"), ConflictChoice::Skip);
    EXPECT_EQ(skip.skipped, (std::vector<std::string>{path("src/x.txt")}));

    auto both = copy({path("src/x.txt")}, path("dest"), ConflictChoice::KeepBoth);
    EXPECT_EQ(both.created, (std::vector<std::string>{path("dest/x (3).txt")}));
    EXPECT_EQ(read_file(temp / "dest/x.txt"), "old");

    auto duplicate = run(FileOperation{.kind = OperationKind::Duplicate, .items = {path("src/x.txt")}});
    EXPECT_EQ(duplicate.created, (std::vector<std::string>{path("src/x (2).txt")}));

    // A new name with '/' is ignored: the item keeps its own name.
    auto named = run(FileOperation{.kind = OperationKind::Copy,
                                   .conflict = ConflictChoice::KeepBoth,
                                   .items = {path("src/x.txt")},
                                   .destination = path("dest"),
                                   .names = {"../escape.txt"}});
    EXPECT_EQ(named.created, (std::vector<std::string>{path("dest/x (4).txt")}));
}

TEST_F(TransferRunnerTest, RefusesFoldersIntoThemselvesAndReplacedItems) {
    temp.write_file("f/sub/a.txt", "a");
    for (const std::string& destination : {path("f/sub"), path("f")}) {
        auto outcome = copy({path("f")}, destination);
        ASSERT_EQ(outcome.failures.size(), 1u) << destination;
        EXPECT_EQ(english(outcome.failures[0].second), "A folder cannot be placed inside itself.");
    }

    // An item planned as another one (a different inode) is left alone.
    temp.write_file("b.txt", "b");
    temp.make_folder("dest");
    auto planned = core::read_source_item(fs, path("b.txt")).value();
    planned.object = "0:0";
    queue.push(core::TransferJob{FileOperation{.kind = OperationKind::Move, .items = {path("b.txt")},
                                               .destination = path("dest")},
                                 0, std::nullopt, {std::pair{path("b.txt"), planned}}});
    auto outcome = core::run_next_transfer_job(queue, fs, trash).value();
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::transfer_issue::ItemReplaced>(outcome.failures[0].second.value));
    EXPECT_TRUE(std::filesystem::exists(temp / "b.txt"));
    EXPECT_TRUE(names_in("dest").empty());
}

TEST_F(TransferRunnerTest, MovesWithinADeviceByRenamingAndSkipsItemsAlreadyThere) {
    temp.write_file("src/a.txt", "a");
    temp.make_folder("dest");

    auto same = copy({path("src/a.txt")}, path("src/"), ConflictChoice::None, true);
    EXPECT_EQ(same.skipped, (std::vector<std::string>{path("src/a.txt")}));

    auto moved = copy({path("src/a.txt")}, path("dest"), ConflictChoice::None, true);
    EXPECT_EQ(moved.moved, (std::vector<std::pair<std::string, std::string>>{{path("src/a.txt"), path("dest/a.txt")}}));
    EXPECT_EQ(read_file(temp / "dest/a.txt"), "a");
    ASSERT_EQ(queue.history.back().renames.size(), 1u);
    EXPECT_TRUE(queue.history.back().copies.empty());
}

TEST_F(TransferRunnerTest, MovesAcrossDevicesByCopyingAndSendingTheOriginalToTheTrash) {
    temp.write_file("src/tree/a.txt", "a");
    temp.make_folder("dest");
    fs.move_across_devices(path("src/tree"));

    auto outcome = copy({path("src/tree")}, path("dest"), ConflictChoice::None, true);

    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.moved, (std::vector<std::pair<std::string, std::string>>{{path("src/tree"), path("dest/tree")}}));
    EXPECT_EQ(read_file(temp / "dest/tree/a.txt"), "a");
    EXPECT_TRUE(names_in("src").empty()); // the set-aside work folder is gone too
    EXPECT_EQ(trash.taken, 1);
    ASSERT_EQ(queue.history.back().moved_through_trash.size(), 1u);
    EXPECT_EQ(queue.history.back().moved_through_trash[0].original.original_path, path("src/tree"));
}

// When the original changes while it is copied, the original stays, and so
// does the published copy: it must be listed and undoable, not left as an
// unrecorded duplicate.
TEST_F(TransferRunnerTest, ACopyLeftBehindByAMoveWhoseOriginalChangedIsRecorded) {
    temp.write_file("src/a.txt", "first");
    temp.make_folder("dest");
    fs.move_across_devices(path("src/a.txt"));
    fs.after_same_tree = [&](std::string_view, std::string_view) {
        std::ofstream(temp / "src/a.txt", std::ios::app) << " and more";
    };

    auto outcome = copy({path("src/a.txt")}, path("dest"), ConflictChoice::None, true);
    fs.after_same_tree = nullptr;

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(english(outcome.failures[0].second), "The copy could not be verified. The original was kept.");
    EXPECT_EQ(outcome.originals_kept, (std::vector<std::string>{path("src/a.txt")}));
    EXPECT_EQ(outcome.created, (std::vector<std::string>{path("dest/a.txt")}));
    EXPECT_EQ(read_file(temp / "src/a.txt"), "first and more");
    ASSERT_EQ(queue.history.back().copies.size(), 1u);

    auto undone = std::get<core::UndoOutcome>(core::undo_last_transfer(queue, fs, trash));
    EXPECT_EQ(undone.done, 1u);
    EXPECT_FALSE(std::filesystem::exists(temp / "dest/a.txt"));
    EXPECT_EQ(read_file(temp / "src/a.txt"), "first and more");
}

TEST_F(TransferRunnerTest, TheWaysAMovedOriginalCanFailToReachTheTrash) {
    struct Case {
        FolderTrash::Fault fault;
        std::string text_start; // of the failure, or of the notice
        bool notice;
        bool original_in_place;
    };
    const Case cases[] = {
        {FolderTrash::Fault::WithWarning, "Moved. The original was sent to the Trash", true, false},
        {FolderTrash::Fault::Refuse, "The copy was created. The original remains here.", false, true},
        {FolderTrash::Fault::RefuseAfterTaking, "The copy was created. The original is no longer in its place", false,
         false},
        {FolderTrash::Fault::WithoutRecord, "The copy was created. The original was sent to the Trash, but", false,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "item" + std::to_string(++n) + ".txt";
        temp.write_file("src/" + name, "content");
        temp.make_folder("dest");
        fs.move_across_devices(path("src/" + name));
        trash.next_fault = c.fault;
        auto outcome = copy({path("src/" + name)}, path("dest"), ConflictChoice::None, true);

        const auto& list = c.notice ? outcome.notices : outcome.failures;
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_TRUE(english(list[0].second).starts_with(c.text_start)) << english(list[0].second);
        EXPECT_EQ(read_file(temp / "dest" / name), "content") << name;
        EXPECT_EQ(std::filesystem::exists(temp / "src" / name), c.original_in_place) << name;
        EXPECT_EQ(outcome.created, (std::vector<std::string>{path("dest/" + name)}));
        // Only a work folder never stays behind at the source.
        for (const auto& left : names_in("src")) EXPECT_FALSE(left.starts_with(".vorna-work-")) << left;
    }
}

// A copy that fails before it is published takes its work folder, with the
// partial copy in it, and its record along: nothing is left for a recovery.
// Staged beside its place or written at it (as onto a WebDAV share of the
// bridge), a copy that fails leaves nothing behind.
TEST_F(TransferRunnerTest, ACopyThatFailsBeforePublishingLeavesNoWorkFolderOrRecord) {
    temp.write_file("src/a.txt", "a");
    temp.write_file("src/tree/one", "1");
    temp.write_file("src/tree/deep/two", "2");
    temp.write_file("src/odd/deep/three", "3");
    ASSERT_EQ(::mkfifo((temp / "src/odd/deep/pipe").c_str(), 0600), 0);
    temp.make_folder("dest");
    struct Case {
        const char* item;
        bool verifies;
        bool in_place;
    };
    // Two unverified copies, and one that ends half-way: its folders are made
    // when the pipe inside refuses to be copied; each staged and in place.
    for (const Case c : {Case{"a.txt", false, false}, Case{"tree", false, false}, Case{"odd", true, false},
                         Case{"a.txt", false, true}, Case{"tree", false, true}, Case{"odd", true, true}}) {
        SCOPED_TRACE(std::string(c.item) + (c.in_place ? " in place" : " staged"));
        fs.in_place = [&](std::string_view) { return c.in_place; };
        fs.on_same_tree = [&](std::string_view, std::string_view) -> std::optional<core::FsResult<bool>> {
            if (c.verifies) return std::nullopt;
            return false;
        };
        auto outcome = copy({path(std::string("src/") + c.item)}, path("dest"));

        ASSERT_EQ(outcome.failures.size(), 1u) << outcome.created.size() << outcome.skipped.size() << outcome.stopped;
        if (!c.verifies)
            EXPECT_TRUE(std::holds_alternative<core::transfer_issue::CopyNotVerified>(outcome.failures[0].second.value));
        EXPECT_TRUE(names_in("dest").empty());
        EXPECT_EQ(journal_records(), 0u);
        EXPECT_TRUE(queue.history.empty());
    }
}

// A copy written in place that does not match its original, because a file
// of the original was edited while it was copied (or because a person put a
// file into the copy's folder), cannot be told from the person's work: it
// stays at its place, the failure names it, and its record waits for the
// next start. An unchanged one that fails to verify goes whole.
TEST_F(TransferRunnerTest, ACopyWrittenInPlaceThatDoesNotMatchItsOriginalIsNamedWhereItStays) {
    enum class Meanwhile { Nothing, OriginalEdited, TheirsAdded };
    const std::pair<const char*, Meanwhile> cases[] = {{"unchanged", Meanwhile::Nothing},
                                                       {"edited", Meanwhile::OriginalEdited},
                                                       {"theirs", Meanwhile::TheirsAdded}};
    temp.make_folder("dest");
    fs.in_place = [](std::string_view) { return true; };
    for (const auto& [name, meanwhile] : cases) {
        SCOPED_TRACE(name);
        const std::string tree = std::string("src/") + name;
        temp.write_file(tree + "/one", "1");
        temp.write_file(tree + "/deep/two", "2");
        fs.on_same_tree = [&](std::string_view, std::string_view) -> std::optional<core::FsResult<bool>> {
            if (meanwhile == Meanwhile::OriginalEdited) temp.write_file(tree + "/deep/two", "3");
            if (meanwhile == Meanwhile::TheirsAdded) temp.write_file(std::string("dest/") + name + "/theirs", "t");
            return false;
        };
        auto outcome = copy({path(tree)}, path("dest"));

        ASSERT_EQ(outcome.failures.size(), 1u);
        const auto& why = outcome.failures[0].second.value;
        if (meanwhile == Meanwhile::Nothing) {
            EXPECT_TRUE(std::holds_alternative<core::transfer_issue::CopyNotVerified>(why));
            EXPECT_FALSE(std::filesystem::exists(temp / "dest" / name));
            EXPECT_EQ(journal_records(), 0u);
            continue;
        }
        const auto* named = std::get_if<core::LocalizedMessage>(&why);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->id, core::text::copy_failed_partial_at_place);
        EXPECT_NE(outcome.failures[0].second.render(core::UiLanguage::English).find(path("dest") + "/" + name),
                  std::string::npos)
            << outcome.failures[0].second.render(core::UiLanguage::English);
        EXPECT_EQ(read_file(temp / "dest" / name / "deep/two"), "2");
        if (meanwhile == Meanwhile::TheirsAdded) EXPECT_EQ(read_file(temp / "dest" / name / "theirs"), "t");
        const auto records = journal->load_records().records;
        EXPECT_EQ(std::ranges::count(records, std::string(name), &core::transfer_recovery::Record::target_name), 1);
        EXPECT_TRUE(queue.history.empty());
    }
}

// A copy written in place (as onto a WebDAV share of the bridge, whose daemon
// gives up a connection at every rename) is made at its name, recorded there
// before anything goes in, and filled straight from the original, one file
// after another: the tree arrives as it was, folder modes and times
// included, without a single rename; no work folder or record is left, and
// Undo knows the copy and the move.
TEST_F(TransferRunnerTest, ACopyWrittenInPlaceArrivesWholeWithoutARenameAndIsUndone) {
    struct RenameCountingOs final : RealCoreOs {
        core::FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                                       bool no_replace) const override {
            ++renames;
            return RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
        }
        mutable int renames = 0;
    } counting_os;
    HookedFileSystem in_place_fs(counting_os);
    in_place_fs.in_place = [&](std::string_view folder) { return folder == path("dest"); };
    for (int i = 0; i < 12; ++i) temp.write_file("src/tree/inner/f" + std::to_string(i), std::string(100 * i, 'x'));
    temp.write_file("src/tree/a.txt", "alpha");
    temp.make_folder("src/tree/empty");
    temp.write_file("src/single.txt", "single");
    temp.write_file("src/moved/inner/c.txt", "gamma");
    ASSERT_EQ(::chmod(path("src/tree/inner").c_str(), 0555), 0);
    const struct timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("src/tree/inner").c_str(), times, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, path("src/single.txt").c_str(), times, 0), 0);
    temp.make_folder("dest");
    // While it fills, the record names what was made at the name.
    std::vector<std::optional<std::string>> recorded;
    in_place_fs.before_copy = [&](std::string_view, std::string_view) {
        for (const auto& record : journal->load_records().records) recorded.push_back(record.filled_in_place);
    };
    in_place_fs.on_rename = [&](std::string_view from, std::string_view to) -> std::optional<core::FsResult<void>> {
        if (from == path("src/moved") && to.starts_with(path("dest"))) return std::unexpected(core::FsError::os(EXDEV));
        return std::nullopt;
    };
    const auto run_in_place = [&](std::vector<std::string> items, bool move) {
        queue.push(core::TransferJob{FileOperation{.kind = move ? OperationKind::Move : OperationKind::Copy,
                                                   .items = std::move(items), .destination = path("dest")},
                                     0, std::nullopt, {}});
        return core::run_next_transfer_job(queue, in_place_fs, trash).value();
    };

    auto copied = run_in_place({path("src/tree"), path("src/single.txt")}, false);
    const int renames_of_copies = counting_os.renames;
    auto moved = run_in_place({path("src/moved")}, true);

    EXPECT_EQ(renames_of_copies, 0);
    EXPECT_TRUE(copied.failures.empty()) << english(copied.failures.at(0).second);
    EXPECT_TRUE(moved.failures.empty()) << english(moved.failures.at(0).second);
    EXPECT_EQ(recorded, (std::vector<std::optional<std::string>>{"", "", ""}));
    EXPECT_TRUE(*fs.same_tree(path("src/tree"), path("dest/tree")));
    struct stat inner{}, single{};
    ASSERT_EQ(::stat(path("dest/tree/inner").c_str(), &inner), 0);
    EXPECT_EQ(inner.st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(inner.st_mode & 07777, 0555u);
    ASSERT_EQ(::stat(path("dest/single.txt").c_str(), &single), 0);
    EXPECT_EQ(single.st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(read_file(temp / "dest/single.txt"), "single");
    EXPECT_EQ(read_file(temp / "dest/moved/inner/c.txt"), "gamma");
    EXPECT_FALSE(std::filesystem::exists(temp / "src/moved"));
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"moved", "single.txt", "tree"}));
    EXPECT_EQ(journal_records(), 0u);
    ::chmod(path("src/tree/inner").c_str(), 0755);
    ::chmod(path("dest/tree/inner").c_str(), 0755);

    for (int i = 0; i < 2; ++i) {
        auto undone = core::undo_last_transfer(queue, in_place_fs, trash);
        ASSERT_TRUE(std::holds_alternative<core::UndoOutcome>(undone));
    }
    EXPECT_EQ(read_file(temp / "src/moved/inner/c.txt"), "gamma");
    EXPECT_TRUE(names_in("dest").empty());
}

// The name taken between the look and the copy written in place: the other
// item is not the copy's, and stays as it is.
TEST_F(TransferRunnerTest, ACopyWrittenInPlaceLeavesAnItemThatTookItsNameMeanwhile) {
    temp.write_file("src/tree/a.txt", "alpha");
    temp.make_folder("dest");
    fs.in_place = [](std::string_view) { return true; };
    fs.before_copy = [&](std::string_view, std::string_view) { temp.write_file("dest/tree/theirs.txt", "theirs"); };

    auto outcome = copy({path("src/tree")}, path("dest"));

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::transfer_issue::NameInUse>(outcome.failures[0].second.value));
    EXPECT_EQ(names_in("dest/tree"), (std::vector<std::string>{"theirs.txt"}));
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"tree"}));
    EXPECT_EQ(journal_records(), 0u);
}

// A move off a volume no Trash serves deletes its original for good once the
// copy is in place, only where the user agreed and only while the original
// is what was copied; the report keeps no copy, since no Undo could bring the
// original back and the copy is all that is left of it, only the original's
// path as a step Undo cannot reverse.
TEST_F(TransferRunnerTest, AMoveOffAVolumeWithoutATrashDeletesItsOriginalOnlyWhereTheUserAgreed) {
    struct Case {
        const char* what;
        bool agreed;
        bool changes_during_copy;
        bool original_in_place;
        const char* failure; // start of its text, empty when the move went through
    };
    const Case cases[] = {
        {"agreed", true, false, false, ""},
        {"not agreed", false, false, true, "The copy was created. The original remains here."},
        {"agreed, changed during the copy", true, true, true, "The copy could not be verified."},
    };
    trash.serves_items = false;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "tree" + std::to_string(++n);
        temp.write_file("src/" + name + "/a.txt", "a");
        temp.write_file("src/" + name + "/inner/b.txt", "b");
        temp.make_folder("dest");
        fs.move_across_devices(path("src/" + name));
        fs.after_same_tree = [&](std::string_view, std::string_view) {
            if (c.changes_during_copy) std::ofstream(temp / "src" / name / "inner/c.txt") << "new";
        };
        const std::size_t reports = queue.history.size();
        auto outcome = run(FileOperation{.kind = OperationKind::Move,
                                         .items = {path("src/" + name)},
                                         .destination = path("dest"),
                                         .delete_originals_without_trash = c.agreed});
        fs.after_same_tree = nullptr;

        EXPECT_EQ(std::filesystem::exists(temp / "src" / name), c.original_in_place);
        EXPECT_EQ(read_file(temp / "dest" / name / "inner/b.txt"), "b");
        EXPECT_EQ(outcome.created, (std::vector<std::string>{path("dest/" + name)}));
        if (*c.failure == '\0') {
            EXPECT_TRUE(outcome.failures.empty()) << english(outcome.failures.at(0).second);
            EXPECT_EQ(outcome.moved,
                      (std::vector<std::pair<std::string, std::string>>{{path("src/" + name), path("dest/" + name)}}));
            ASSERT_EQ(queue.history.size(), reports + 1);
            EXPECT_TRUE(queue.history.back().copies.empty()) << "no Undo may remove the only copy";
            EXPECT_EQ(queue.history.back().deleted_for_good, (std::vector<std::string>{path("src/" + name)}));
        } else {
            ASSERT_EQ(outcome.failures.size(), 1u);
            EXPECT_TRUE(english(outcome.failures[0].second).starts_with(c.failure)) << english(outcome.failures[0].second);
            EXPECT_EQ(outcome.originals_kept, (std::vector<std::string>{path("src/" + name)}));
        }
        for (const auto& left : names_in("src")) EXPECT_FALSE(left.starts_with(".vorna-work-")) << left;
        EXPECT_EQ(journal_records(), 0u);
    }
    EXPECT_EQ(trash.deleted, 1);
    EXPECT_EQ(trash.taken, 0);

    // Where the Trash serves the original, an agreed move still sends it there.
    trash.serves_items = true;
    temp.write_file("src/kept.txt", "kept");
    fs.move_across_devices(path("src/kept.txt"));
    auto outcome = run(FileOperation{.kind = OperationKind::Move,
                                     .items = {path("src/kept.txt")},
                                     .destination = path("dest"),
                                     .delete_originals_without_trash = true});
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(trash.taken, 1);
    EXPECT_EQ(trash.deleted, 1);
}

// A permanent delete that stops part-way, at a file the share holds locked,
// leaves an original that is no longer whole: the copy is then all that holds
// the rest, so it is no copy Undo may remove, the original is not one that
// "remains", and the step is one Undo cannot reverse. Only a delete that
// removed nothing keeps both as they were.
TEST_F(TransferRunnerTest, APermanentDeleteThatStopsPartWayKeepsTheCopyOutOfUndo) {
    struct Case {
        const char* what;
        std::vector<std::string> files; // in the original; "locked" is the one the delete stops at
        std::vector<std::string> left;  // of them in the original afterwards
        const char* failure;
        bool copy_undoable;
    };
    const Case cases[] = {
        {"nothing removed", {"locked"}, {"locked"}, "The copy was created. The original remains here.", true},
        {"part removed", {"a.txt", "inner/b.txt", "inner/locked"}, {"inner/locked"},
         "The copy is complete. The original was only partly deleted", false},
    };
    trash.serves_items = false;
    trash.delete_stops_at = "locked";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "tree" + std::to_string(++n);
        for (const std::string& file : c.files) temp.write_file("src/" + name + "/" + file, file);
        temp.make_folder("dest");
        fs.move_across_devices(path("src/" + name));
        const std::size_t reports = queue.history.size();
        auto outcome = run(FileOperation{.kind = OperationKind::Move,
                                         .items = {path("src/" + name)},
                                         .destination = path("dest"),
                                         .delete_originals_without_trash = true});

        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_TRUE(english(outcome.failures[0].second).starts_with(c.failure)) << english(outcome.failures[0].second);
        EXPECT_EQ(outcome.created, (std::vector<std::string>{path("dest/" + name)}));
        for (const std::string& file : c.files) {
            EXPECT_EQ(read_file(temp / "dest" / name / file), file);
            EXPECT_EQ(std::filesystem::exists(temp / "src" / name / file), std::ranges::count(c.left, file) == 1) << file;
        }
        EXPECT_EQ(outcome.originals_kept.size(), c.copy_undoable ? 1u : 0u);
        ASSERT_EQ(queue.history.size(), reports + 1);
        EXPECT_EQ(queue.history.back().copies.size(), c.copy_undoable ? 1u : 0u);
        EXPECT_EQ(queue.history.back().deleted_for_good.size(), c.copy_undoable ? 0u : 1u);
        for (const auto& left : names_in("src")) EXPECT_FALSE(left.starts_with(".vorna-work-")) << left;
        EXPECT_EQ(journal_records(), 0u);
    }
    EXPECT_EQ(trash.deleted, 0);
}

// The copy is checked again just before its original is deleted for good: a
// copy changed once it stood at its name (another program at work in the
// destination) keeps the original, and both stay.
TEST_F(TransferRunnerTest, AnOriginalIsNotDeletedForGoodOnceItsCopyChangedAtItsName) {
    temp.write_file("src/tree/a.txt", "a");
    temp.write_file("src/tree/inner/b.txt", "b");
    temp.make_folder("dest");
    trash.serves_items = false;
    fs.on_rename = [&](std::string_view from, std::string_view to) -> std::optional<core::FsResult<void>> {
        if (from == path("src/tree") && !to.starts_with(path("src/"))) return std::unexpected(core::FsError::os(EXDEV));
        if (to != path("dest/tree")) return std::nullopt;
        std::filesystem::rename(std::string(from), std::string(to));
        std::filesystem::remove(temp / "dest/tree/inner/b.txt");
        return core::FsResult<void>{};
    };
    auto outcome = run(FileOperation{.kind = OperationKind::Move,
                                     .items = {path("src/tree")},
                                     .destination = path("dest"),
                                     .delete_originals_without_trash = true});

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::transfer_issue::CopyNotVerified>(outcome.failures[0].second.value));
    EXPECT_EQ(read_file(temp / "src/tree/inner/b.txt"), "b");
    EXPECT_EQ(outcome.originals_kept, (std::vector<std::string>{path("src/tree")}));
    EXPECT_EQ(names_in("src"), (std::vector<std::string>{"tree"}));
    EXPECT_EQ(trash.deleted, 0);
}

// A destination that refuses to rename a folder into place (a WebDAV share's
// bridge) gets the folder made at its name and filled with the staged
// entries, each file renamed in whole: the tree arrives as it was, folder
// modes and times included, and no work folder or record is left.
TEST_F(TransferRunnerTest, AFolderTheDestinationCannotRenameIntoPlaceIsMadeThereAndFilledEntryByEntry) {
    temp.write_file("src/tree/a.txt", "alpha");
    temp.write_file("src/tree/inner/b.txt", "beta");
    temp.write_file("src/tree/inner/deeper/c.txt", "gamma");
    temp.make_folder("src/tree/empty");
    ASSERT_EQ(::chmod(path("src/tree/inner").c_str(), 0555), 0);
    const struct timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("src/tree/inner").c_str(), times, 0), 0);
    temp.make_folder("dest");
    int refused = 0;
    fs.on_rename = [&](std::string_view from, std::string_view) -> std::optional<core::FsResult<void>> {
        if (from.find(".vorna-work-") == std::string_view::npos || !std::filesystem::is_directory(std::string(from)))
            return std::nullopt;
        ++refused;
        return std::unexpected(core::FsError::os(EIO));
    };

    auto copied = copy({path("src/tree")}, path("dest"));
    temp.write_file("src/moved/x.txt", "x");
    fs.on_rename = [&, refuse = fs.on_rename](std::string_view from,
                                              std::string_view to) -> std::optional<core::FsResult<void>> {
        if (from == path("src/moved") && !to.starts_with(path("src/"))) return std::unexpected(core::FsError::os(EXDEV));
        return refuse(from, to);
    };
    auto moved = copy({path("src/moved")}, path("dest"), ConflictChoice::None, true);

    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(copied.failures.empty()) << english(copied.failures.at(0).second);
    EXPECT_TRUE(moved.failures.empty()) << english(moved.failures.at(0).second);
    EXPECT_TRUE(*fs.same_tree(path("src/tree"), path("dest/tree")));
    EXPECT_EQ(read_file(temp / "dest/tree/inner/deeper/c.txt"), "gamma");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "dest/tree/empty"));
    struct stat inner{};
    ASSERT_EQ(::stat(path("dest/tree/inner").c_str(), &inner), 0);
    EXPECT_EQ(inner.st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(inner.st_mode & 07777, 0555u);
    ::chmod(path("src/tree/inner").c_str(), 0755);
    ::chmod(path("dest/tree/inner").c_str(), 0755);
    EXPECT_EQ(read_file(temp / "dest/moved/x.txt"), "x");
    EXPECT_FALSE(std::filesystem::exists(temp / "src/moved"));
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"moved", "tree"}));
    EXPECT_EQ(journal_records(), 0u);
    ASSERT_EQ(queue.history.size(), 2u);
    EXPECT_EQ(queue.history.front().copies.at(0).path, path("dest/tree"));

    // Undo knows each copy by the folders made at its name.
    for (int i = 0; i < 2; ++i) {
        auto undone = core::undo_last_transfer(queue, fs, trash);
        ASSERT_TRUE(std::holds_alternative<core::UndoOutcome>(undone));
        EXPECT_EQ(std::get<core::UndoOutcome>(undone).done, 1u);
    }
    EXPECT_EQ(read_file(temp / "src/moved/x.txt"), "x");
    EXPECT_TRUE(names_in("dest").empty());
}

// A folder made at its name that the destination does not show yet (a
// bridge that lists new entries late) goes again while it is empty: the
// failed copy leaves nothing at the name, and no work folder or record.
TEST_F(TransferRunnerTest, AFolderMadeAtItsNameThatDoesNotShowYetIsNotLeftThere) {
    temp.write_file("src/tree/a.txt", "alpha");
    temp.make_folder("dest");
    FaultCoreOs late_os;
    late_os.shows_late = (std::filesystem::canonical(temp / "dest") / "tree").string();
    HookedFileSystem late_fs(late_os);
    late_fs.on_rename = [&](std::string_view from, std::string_view) -> std::optional<core::FsResult<void>> {
        if (from.find(".vorna-work-") == std::string_view::npos || !std::filesystem::is_directory(std::string(from)))
            return std::nullopt;
        return std::unexpected(core::FsError::os(EIO));
    };
    queue.push(core::TransferJob{FileOperation{.kind = OperationKind::Copy, .items = {path("src/tree")},
                                               .destination = path("dest")},
                                 0, std::nullopt, {}});
    auto outcome = core::run_next_transfer_job(queue, late_fs, trash).value();

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.created.empty());
    EXPECT_TRUE(names_in("dest").empty());
    EXPECT_EQ(journal_records(), 0u);
    EXPECT_EQ(read_file(temp / "src/tree/a.txt"), "alpha");
}

// The WebDAV share's bridge turns each rename into a MOVE, and its daemon
// keeps a connection for every MOVE until, after about 32, the whole mount
// stalls; it also cannot rename a folder. Folders of hundreds of files are
// copied and moved onto it with no MOVE at all, each file written at its
// place, and arrive byte for byte.
TEST_F(TransferRunnerTest, FoldersOfHundredsOfFilesAreCopiedAndMovedOntoAWebDavShareWithoutARenameThere) {
    LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const LoopbackShare dav = shares.dav();
    for (int i = 0; i < 150; ++i) {
        const std::string folder = "src/tree/d" + std::to_string(i % 4) + "/e" + std::to_string(i % 3);
        temp.write_file(folder + "/f" + std::to_string(i) + ".txt", std::string(200 + 37 * i, char('a' + i % 26)));
    }
    temp.write_file("src/tree/a.txt", "alpha");
    for (int i = 0; i < 60; ++i) temp.write_file("src/moved/inner/c" + std::to_string(i), "gamma " + std::to_string(i));
    temp.make_folder("pristine");
    std::filesystem::copy(temp / "src/moved", temp / "pristine/moved", std::filesystem::copy_options::recursive);

    auto copied = copy({path("src/tree")}, dav.mounted.string());
    auto moved = copy({path("src/moved")}, dav.mounted.string(), ConflictChoice::None, true);

    EXPECT_TRUE(copied.failures.empty()) << english(copied.failures.at(0).second);
    EXPECT_TRUE(moved.failures.empty()) << english(moved.failures.at(0).second);
    EXPECT_TRUE(*fs.same_tree(path("src/tree"), (dav.served / "tree").string()));
    EXPECT_TRUE(*fs.same_tree(path("pristine/moved"), (dav.served / "moved").string()));
    EXPECT_FALSE(std::filesystem::exists(temp / "src/moved"));
    EXPECT_EQ(read_file(shares.dav_requests()).find("\"MOVE "), std::string::npos);
    EXPECT_EQ(trash.taken, 1);
    std::vector<std::string> served;
    for (const auto& entry : std::filesystem::directory_iterator(dav.served)) served.push_back(entry.path().filename());
    std::ranges::sort(served);
    EXPECT_EQ(served, (std::vector<std::string>{"moved", "tree"})) << "no work folder is left on the server";
    EXPECT_EQ(journal_records(), 0u);
}

// A destination that takes no new items is named as the reason, with the
// system's words; a journal that cannot be written is the record's failure.
TEST_F(TransferRunnerTest, ACopyIntoAFolderThatTakesNothingBlamesTheFolderNotTheRecord) {
    temp.write_file("src/a.txt", "a");
    temp.make_folder("locked");
    {
        const LockedFolder locked(temp / "locked");
        if (!locked.locked()) GTEST_SKIP() << "no folder can be made read-only here";
        auto outcome = copy({path("src/a.txt")}, path("locked"));
        ASSERT_EQ(outcome.failures.size(), 1u);
        const std::string english_text = english(outcome.failures[0].second);
        EXPECT_TRUE(english_text.starts_with("The destination folder cannot be written to: it is read-only, or you do "
                                             "not have permission.\n"))
            << english_text;
        // The system's own text follows as the detail.
        EXPECT_TRUE(english_text.find("os error 1") != std::string::npos ||
                    english_text.find("os error 13") != std::string::npos)
            << english_text;
        EXPECT_EQ(english_text.find("recovery record"), std::string::npos) << english_text;
        EXPECT_TRUE(outcome.failures[0].second.render(core::UiLanguage::Korean).starts_with("대상 폴더에 쓸 수 없습니다."));
        EXPECT_TRUE(outcome.created.empty());
        EXPECT_EQ(journal_records(), 0u);
    }
    EXPECT_TRUE(names_in("locked").empty());
    EXPECT_EQ(read_file(temp / "src/a.txt"), "a");

    // The journal lies below a file: the record is what could not be written.
    temp.make_folder("dest");
    temp.write_file("not-a-folder", "x");
    queue.journal = std::make_shared<core::JournalStore>((temp / "not-a-folder/journal").string());
    auto unrecorded = copy({path("src/a.txt")}, path("dest"));
    ASSERT_EQ(unrecorded.failures.size(), 1u);
    EXPECT_TRUE(english(unrecorded.failures[0].second).starts_with("The recovery record could not be written"))
        << english(unrecorded.failures[0].second);
    EXPECT_TRUE(names_in("dest").empty());
}

TEST_F(TransferRunnerTest, ACopyWhoseAccessRulesCannotBeAppliedIsStillPublished) {
    temp.write_file("src/a.txt", "a");
    temp.write_file("src/b.txt", "b");
    temp.make_folder("dest");
    fs.access_error = core::FsError::os(EPERM);
    fs.move_across_devices(path("src/b.txt"));

    auto copied = copy({path("src/a.txt")}, path("dest"));
    auto moved = copy({path("src/b.txt")}, path("dest"), ConflictChoice::None, true);

    EXPECT_EQ(copied.created, (std::vector<std::string>{path("dest/a.txt")}));
    EXPECT_TRUE(english(copied.failures.at(0).second).starts_with("The copy was created, but its access"));
    EXPECT_EQ(moved.originals_kept, (std::vector<std::string>{path("src/b.txt")}));
    EXPECT_TRUE(english(moved.failures.at(0).second).find("The original remains in place.") != std::string::npos);
    EXPECT_EQ(read_file(temp / "src/b.txt"), "b");
    EXPECT_EQ(read_file(temp / "dest/b.txt"), "b");
}

TEST_F(TransferRunnerTest, TrashesDeeperItemsFirstAndEachPathOnce) {
    temp.write_file("a/b/c.txt", "c");
    auto outcome = run(FileOperation{.kind = OperationKind::Trash,
                                     .items = {path("a/b"), path("a/b/c.txt"), path("a/b/")}});
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.created, (std::vector<std::string>{path("a/b/c.txt"), path("a/b/")}));
    EXPECT_EQ(queue.history.back().trashed.size(), 2u);
    EXPECT_TRUE(names_in("a").empty());
}

TEST_F(TransferRunnerTest, ChecksRecordedIdentitiesBeforeTrashing) {
    temp.write_file("d/keep.txt", "keep");
    temp.write_file("d/gone.txt", "gone");
    temp.write_file("d/changed.txt", "old");
    auto folder = fs.open_dir(path("d")).value();
    const auto target_of = [&](const std::string& name) {
        auto meta = folder.child_metadata(name).value();
        return core::TrashTarget{.folder = path("d"), .name = name, .fingerprint = meta.fingerprint(),
                                 .companion = std::nullopt, .folder_device = folder.identity().device,
                                 .folder_inode = folder.identity().inode, .item_device = meta.device,
                                 .item_inode = meta.inode};
    };
    auto gone = target_of("gone.txt");
    auto changed = target_of("changed.txt");
    std::ofstream(temp / "d/changed.txt", std::ios::app) << " and new";

    auto outcome = run(FileOperation{.kind = OperationKind::CheckedTrash,
                                     .items = {path("d/gone.txt"), path("d/changed.txt"), path("d/keep.txt")},
                                     .trash_targets = {gone, changed}});

    EXPECT_EQ(outcome.created, (std::vector<std::string>{path("d/gone.txt")}));
    ASSERT_EQ(outcome.failures.size(), 2u);
    for (const auto& [item, why] : outcome.failures) {
        EXPECT_TRUE(std::holds_alternative<core::transfer_issue::CopyNotVerified>(why.value)) << item;
    }
    EXPECT_EQ(names_in("d"), (std::vector<std::string>{"changed.txt", "keep.txt"}));
    EXPECT_EQ(queue.history.back().job_class, 4);
}

// A job whose steer has stopped touches none of its items, whatever its kind:
// the steer is asked before every item.
TEST_F(TransferRunnerTest, AStoppedJobOfAnyKindLeavesEveryItemAsItWas) {
    temp.write_file("s/a.txt", "a");
    temp.write_file("s/b.txt", "b");
    temp.make_folder("d");
    const std::vector<std::string> items{path("s/a.txt"), path("s/b.txt")};
    auto folder = fs.open_dir(path("s")).value();
    std::vector<core::TrashTarget> targets;
    for (const char* name : {"a.txt", "b.txt"}) {
        auto meta = folder.child_metadata(name).value();
        targets.push_back(core::TrashTarget{.folder = path("s"), .name = name, .fingerprint = meta.fingerprint(),
                                            .companion = std::nullopt, .folder_device = folder.identity().device,
                                            .folder_inode = folder.identity().inode, .item_device = meta.device,
                                            .item_inode = meta.inode});
    }
    const FileOperation operations[] = {
        {.kind = OperationKind::Copy, .items = items, .destination = path("d")},
        {.kind = OperationKind::Move, .items = items, .destination = path("d")},
        {.kind = OperationKind::Duplicate, .items = items},
        {.kind = OperationKind::BatchRename, .items = items, .names = {"x.txt", "y.txt"}},
        {.kind = OperationKind::Trash, .items = items},
        {.kind = OperationKind::CheckedTrash, .items = items, .trash_targets = targets},
    };
    for (const FileOperation& operation : operations) {
        SCOPED_TRACE(static_cast<int>(operation.kind));
        auto steer = std::make_shared<core::CopySteer>();
        steer->stop();
        queue.push(core::TransferJob{.operation = operation, .steer = steer});
        const core::TransferOutcome outcome = core::run_next_transfer_job(queue, fs, trash).value();
        EXPECT_TRUE(outcome.stopped);
        EXPECT_TRUE(outcome.created.empty());
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_EQ(names_in("s"), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_TRUE(names_in("d").empty());
        EXPECT_TRUE(names_in("trash").empty());
        EXPECT_TRUE(queue.history.empty());
    }
}

// Where no Trash serves the volume, the item stays in place and is offered
// for deletion as it was when refused, by the plain and the checked Trash.
TEST_F(TransferRunnerTest, AnItemNoTrashCanTakeStaysInPlaceAndIsOfferedAsItWas) {
    for (const OperationKind kind : {OperationKind::Trash, OperationKind::CheckedTrash}) {
        SCOPED_TRACE(static_cast<int>(kind));
        temp.write_file("v/refused.txt", "r");
        auto folder = fs.open_dir(path("v")).value();
        auto meta = folder.child_metadata("refused.txt").value();
        FileOperation operation{.kind = kind, .items = {path("v/refused.txt")}};
        if (kind == OperationKind::CheckedTrash) {
            operation.trash_targets = {core::TrashTarget{
                .folder = path("v"), .name = "refused.txt", .fingerprint = meta.fingerprint(), .companion = std::nullopt,
                .folder_device = folder.identity().device, .folder_inode = folder.identity().inode,
                .item_device = meta.device, .item_inode = meta.inode}};
        }
        trash.next_fault = FolderTrash::Fault::NoTrashOnVolume;

        auto outcome = run(operation);

        const std::string identity = std::to_string(meta.device) + ":" + std::to_string(meta.inode);
        EXPECT_EQ(outcome.no_trash, (std::vector<core::NoTrashItem>{{path("v/refused.txt"), meta.fingerprint(), identity}}));
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(english(outcome.failures[0].second), "This item cannot be moved to the Trash: its volume has no Trash.");
        EXPECT_TRUE(outcome.created.empty());
        EXPECT_EQ(names_in("v"), (std::vector<std::string>{"refused.txt"})) << "in place, no work folder left";
        EXPECT_EQ(journal_records(), 0u);
    }
}

TEST_F(TransferRunnerTest, ListsNestedConflictingAndTransferredItemsAndFoldersToReload) {
    temp.write_file("a/f/x.txt", "x");
    temp.write_file("a/y.txt", "y");
    temp.write_file("dest/y.txt", "y");
    EXPECT_EQ(core::drop_nested_items(fs, {path("a/f/x.txt"), path("a/f"), path("a/y.txt")}),
              (std::vector<std::string>{path("a/f"), path("a/y.txt")}));
    EXPECT_EQ(core::conflicting_items(fs, {path("a/f"), path("a/y.txt")}, path("dest")),
              (std::vector<std::string>{path("a/y.txt")}));

    FileOperation move{.kind = OperationKind::Move, .items = {path("a/f"), path("a/y.txt")}, .destination = path("dest")};
    auto outcome = run(move);
    EXPECT_EQ(core::transferred_items(move, outcome), (std::vector<std::string>{path("a/f")}));
    EXPECT_EQ(core::refresh_folders_for(move), (std::vector<std::string>{path("a"), path("dest")}));
    move.kind = OperationKind::Copy;
    EXPECT_EQ(core::refresh_folders_for(move), (std::vector<std::string>{path("dest")}));
}

} // namespace
} // namespace vorna::testing
