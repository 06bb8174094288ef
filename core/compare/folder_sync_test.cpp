// Sync plans and sync runs over real trees: only additions, verified staged
// copies, numbered copies of conflicts, and refusal of anything that no
// longer matches the comparison.
#include "core/compare/folder_sync.h"
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/transfer/journal_store.h"
#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "testing/loopback_shares.h"
#include "testing/real_core_os.h"

namespace vorna::testing {
namespace {

namespace stdfs = std::filesystem;
using core::RowKind;
using core::SyncDirection;
using core::SyncError;
using core::SyncPlanItem;

TEST(SyncPlan, FollowsTheDirectionAndTheConflictChoices) {
    core::CompareResult comparison;
    comparison.rows = {{"a", false, false, RowKind::LeftOnly},
                       {"b", false, false, RowKind::RightOnly},
                       {"c", false, false, RowKind::Differs},
                       {"d", true, true, RowKind::Differs},
                       {"e", false, false, RowKind::Same}};
    using Plan = std::vector<SyncPlanItem>;
    const struct {
        SyncDirection direction;
        core::ConflictChoices choices;
        std::optional<Plan> plan; // none: DirectionMismatch
    } cases[] = {
        {SyncDirection::LeftToRight, {}, Plan{{"a", false, false}}},
        {SyncDirection::RightToLeft, {}, Plan{{"b", true, false}}},
        {SyncDirection::BothWays, {{"c", 0}}, Plan{{"a", false, false}, {"b", true, false}}},
        {SyncDirection::LeftToRight, {{"c", 1}, {"d", 1}}, Plan{{"a", false, false}, {"c", false, true}}},
        {SyncDirection::BothWays, {{"c", 2}}, Plan{{"a", false, false}, {"b", true, false}, {"c", true, true}}},
        {SyncDirection::LeftToRight, {{"c", 2}}, std::nullopt},
        {SyncDirection::LeftToRight, {{"d", 2}}, std::nullopt}, // a row with links is still checked
        {SyncDirection::RightToLeft, {{"c", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        auto plan = core::build_sync_plan(comparison, c.direction, c.choices);
        if (c.plan) EXPECT_EQ(plan, *c.plan);
        else EXPECT_EQ(plan.error().kind, SyncError::Kind::DirectionMismatch);
    }
    using Choices = core::ConflictChoices;
    EXPECT_EQ(core::conflict_choices(comparison, SyncDirection::LeftToRight, true), (Choices{{"c", 1}, {"d", 1}}));
    EXPECT_EQ(core::conflict_choices(comparison, SyncDirection::RightToLeft, true), (Choices{{"c", 2}, {"d", 2}}));
    EXPECT_EQ(core::conflict_choices(comparison, SyncDirection::BothWays, true), Choices{});
    EXPECT_EQ(core::conflict_choices(comparison, SyncDirection::LeftToRight, false), Choices{});
}

// Runs a hook before copying the data of a file with a given name.
class CopyHookCoreOs final : public RealCoreOs {
public:
    std::function<void()> before_copy;
    core::FsResult<struct stat> copy_data(int source, int target) const override {
        if (before_copy) before_copy();
        return RealCoreOs::copy_data(source, target);
    }
};

class FolderSyncTest : public TempFolderTest {
protected:
    FolderSyncTest() : fs(os), journal(std::make_shared<core::JournalStore>((temp / "journal").string())) {}
    std::string path(std::string_view relative) const { return (temp / relative).string(); }

    core::CompareResult compare() const {
        auto result = core::compare_folders(fs, path("L"), path("R"));
        EXPECT_TRUE(result);
        return result ? std::move(*result) : core::CompareResult{};
    }
    core::SyncResult<std::vector<std::string>> sync(const core::CompareResult& comparison, SyncDirection direction,
                                                    bool as_copies = false) {
        return core::apply_sync(
            fs, [&](std::vector<core::CopyRecord> records) { history.push_back(std::move(records)); }, comparison,
            direction, core::conflict_choices(comparison, direction, as_copies), journal);
    }
    std::vector<std::string> names_in(std::string_view relative) const {
        std::vector<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(temp / relative)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    CopyHookCoreOs os;
    core::DiskFileSystem fs;
    std::shared_ptr<core::JournalStore> journal;
    std::vector<std::vector<core::CopyRecord>> history;
};

TEST_F(FolderSyncTest, CopiesMissingItemsBothWaysWithTheirAttributesAndRecordsThemOnce) {
    temp.write_file("L/a.txt", "alpha");
    temp.write_file("L/tree/inner/b.txt", "beta");
    temp.write_file("L/tree/c.txt", "gamma");
    ::chmod(path("L/tree/c.txt").c_str(), 0640);
    ::chmod(path("L/tree/inner").c_str(), 0750);
    temp.write_file("R/from_right.txt", "right");
    temp.write_file("L/both.txt", "left version");
    temp.write_file("R/both.txt", "right version");

    const auto comparison = compare();
    auto names = sync(comparison, SyncDirection::BothWays);
    ASSERT_TRUE(names) << names.error().to_message().render(core::UiLanguage::English);
    EXPECT_EQ(*names, (std::vector<std::string>{"a.txt", "from_right.txt", "tree"}));
    EXPECT_EQ(read_file(temp / "R/tree/inner/b.txt"), "beta");
    EXPECT_EQ(read_file(temp / "L/from_right.txt"), "right");
    EXPECT_EQ(read_file(temp / "R/both.txt"), "right version"); // conflicts are skipped
    EXPECT_EQ(stdfs::status(temp / "R/tree/c.txt").permissions(), stdfs::status(temp / "L/tree/c.txt").permissions());
    EXPECT_EQ(stdfs::status(temp / "R/tree/inner").permissions(), stdfs::perms(0750));
    EXPECT_EQ(names_in("R"), (std::vector<std::string>{"a.txt", "both.txt", "from_right.txt", "tree"}));
    EXPECT_EQ(journal->load_records().records.size(), 0u);
    ASSERT_EQ(history.size(), 1u);
    ASSERT_EQ(history[0].size(), 3u);
    EXPECT_EQ(history[0][2].path, path("R/tree"));
    ASSERT_TRUE(history[0][2].manifest);
    EXPECT_EQ(history[0][2].manifest->size(), 4u); // tree, c.txt, inner, inner/b.txt

    // A fresh comparison sees only the conflict.
    EXPECT_EQ(compare().rows, (std::vector<core::SyncRow>{{"a.txt", false, false, RowKind::Same},
                                                          {"both.txt", false, false, RowKind::Differs},
                                                          {"from_right.txt", false, false, RowKind::Same},
                                                          {"tree/c.txt", false, false, RowKind::Same},
                                                          {"tree/inner/b.txt", false, false, RowKind::Same}}));
}

// A copy made by a sync, a folder's included, and the numbered copy of a
// conflict keep the modification time of what they copy.
TEST_F(FolderSyncTest, SyncedCopiesAndConflictCopiesKeepTheirModificationTimes) {
    temp.write_file("L/tree/a.txt", "alpha");
    temp.write_file("L/c.txt", "new");
    temp.write_file("R/c.txt", "old");
    const auto dated = [&](std::string_view relative, time_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 500'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(relative).c_str(), times, 0), 0);
    };
    dated("L/tree/a.txt", 1'735'000'000);
    dated("L/tree", 1'735'000'100);
    dated("L/c.txt", 1'735'000'200);
    const auto modified = [&](std::string_view relative) {
        struct stat st{};
        EXPECT_EQ(::stat(path(relative).c_str(), &st), 0) << relative;
        return std::pair{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    };
    ASSERT_TRUE(sync(compare(), SyncDirection::LeftToRight, true));
    EXPECT_EQ(modified("R/tree/a.txt"), modified("L/tree/a.txt"));
    EXPECT_EQ(modified("R/tree"), modified("L/tree"));
    EXPECT_EQ(modified("R/c (2).txt"), modified("L/c.txt"));
}

TEST_F(FolderSyncTest, ConflictsAreAddedAsNumberedCopiesBesideTheUntouchedOriginal) {
    temp.write_file("L/c.txt", "new");
    temp.write_file("R/c.txt", "old");
    temp.write_file("L/c (2).txt", "taken");
    temp.write_file("R/c (2).txt", "taken");
    const auto comparison = compare();
    auto names = sync(comparison, SyncDirection::LeftToRight, true);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::string>{"c (3).txt"});
    EXPECT_EQ(read_file(temp / "R/c.txt"), "old");
    EXPECT_EQ(read_file(temp / "R/c (3).txt"), "new");

    // Both ways never copies conflicts: only the new copy goes back left.
    EXPECT_EQ(sync(compare(), SyncDirection::BothWays, true), std::vector<std::string>{"c (3).txt"});
    EXPECT_EQ(read_file(temp / "L/c.txt"), "new");
}

TEST_F(FolderSyncTest, AnythingThatNoLongerMatchesTheComparisonStopsTheRun) {
    temp.write_file("L/a.txt", "a");
    temp.write_file("L/b.txt", "b");
    temp.make_folder("R");

    // Touched after the comparison, bytes unchanged: refused at the start.
    auto comparison = compare();
    stdfs::last_write_time(temp / "L/a.txt", stdfs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(sync(comparison, SyncDirection::LeftToRight).error().kind, SyncError::Kind::Changed);
    EXPECT_EQ(names_in("R"), std::vector<std::string>{});

    // A name that appears in the destination during the run: the earlier item stays.
    comparison = compare();
    os.before_copy = [&] { std::ofstream(temp / "R/b.txt") << "someone else"; };
    auto stopped = sync(comparison, SyncDirection::LeftToRight);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, SyncError::Kind::Stopped);
    EXPECT_EQ(stopped.error().copied, 1u);
    EXPECT_EQ(stopped.error().to_message().render(core::UiLanguage::English),
              "Stopped after copying 1 item. The copied item remains.\n비교한 뒤 폴더나 파일이 바뀌었습니다. 다시 비교하십시오.");
    EXPECT_EQ(read_file(temp / "R/b.txt"), "someone else");
    EXPECT_EQ(history.size(), 1u);

    // A source edited during its copy: nothing is published, nothing is left.
    temp.write_file("L/c.txt", "c");
    comparison = compare();
    os.before_copy = [&] { std::ofstream(temp / "L/c.txt", std::ios::app) << " edited"; };
    EXPECT_EQ(sync(comparison, SyncDirection::LeftToRight).error().kind, SyncError::Kind::Changed);
    EXPECT_EQ(names_in("R"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(journal->load_records().records.size(), 0u);
    os.before_copy = nullptr;

    // An empty plan still reads both trees again.
    comparison = compare();
    EXPECT_EQ(sync(comparison, SyncDirection::RightToLeft), std::vector<std::string>{});
    EXPECT_EQ(history.size(), 1u); // nothing copied, nothing recorded
    temp.write_file("R/late.txt", "l");
    EXPECT_EQ(sync(comparison, SyncDirection::RightToLeft).error().kind, SyncError::Kind::Changed);
}

// Written in place (as onto a WebDAV share), an item still only adds: a name
// taken during the run stops it with the earlier copy kept and the other
// item untouched, a numbered copy takes the next free number, and a source
// edited during its copy leaves nothing at the name and no record.
TEST_F(FolderSyncTest, AnItemWrittenInPlaceStillOnlyAddsWhatMatchesTheComparison) {
    HookedFileSystem in_place(os);
    in_place.in_place = [](std::string_view) { return true; };
    const auto run = [&](bool as_copies) {
        const auto comparison = compare();
        return core::apply_sync(in_place, nullptr, comparison, SyncDirection::LeftToRight,
                                core::conflict_choices(comparison, SyncDirection::LeftToRight, as_copies), journal);
    };
    temp.write_file("L/a.txt", "a");
    temp.write_file("L/b/inner.txt", "b");
    temp.make_folder("R");
    in_place.before_copy = [&](std::string_view, std::string_view to) {
        if (to.ends_with("/b")) temp.make_folder("R/b");
    };
    auto stopped = run(false);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, SyncError::Kind::Stopped);
    EXPECT_EQ(stopped.error().copied, 1u);
    EXPECT_EQ(read_file(temp / "R/a.txt"), "a");
    EXPECT_TRUE(stdfs::is_empty(temp / "R/b"));

    stdfs::remove(temp / "R/b");
    stdfs::remove_all(temp / "L/b");
    temp.write_file("L/c.txt", "new");
    temp.write_file("R/c.txt", "old");
    in_place.before_copy = [&](std::string_view, std::string_view to) {
        if (to.ends_with("/c (2).txt")) temp.write_file("R/c (2).txt", "taken");
    };
    EXPECT_EQ(run(true), std::vector<std::string>{"c (3).txt"});
    EXPECT_EQ(read_file(temp / "R/c (2).txt"), "taken");
    EXPECT_EQ(read_file(temp / "R/c (3).txt"), "new");
    EXPECT_EQ(read_file(temp / "R/c.txt"), "old");

    temp.write_file("L/d.txt", "d");
    in_place.before_copy = [&](std::string_view from, std::string_view) {
        if (from.ends_with("/d.txt")) std::ofstream(temp / "L/d.txt", std::ios::app) << " edited";
    };
    EXPECT_EQ(run(false).error().kind, SyncError::Kind::Changed);
    EXPECT_EQ(names_in("R"), (std::vector<std::string>{"a.txt", "c (2).txt", "c (3).txt", "c.txt"}));
    EXPECT_EQ(journal->load_records().records.size(), 0u);
}

TEST(SyncErrorText, EachFailureHasItsMessage) {
    const struct {
        SyncError error;
        const char* english;
    } cases[] = {
        {SyncError::of(SyncError::Kind::InvalidPair), "Choose two folders that do not overlap."},
        {SyncError::of(SyncError::Kind::InsideWorkFolder),
         "Folders inside a work folder cannot be synced. It is a private folder left by another task."},
        {SyncError::of(SyncError::Kind::Changed), "Folders or files changed after the comparison. Compare again."},
        {SyncError::of(SyncError::Kind::DirectionMismatch), "The conflict direction does not match the sync direction."},
        {SyncError::read_failed(core::FsError::os(EACCES)),
         "The folder could not be read. (Permission denied (os error 13))"},
        {SyncError::stopped("이유", 2), "Stopped after copying 2 items. Copied items remain.\n이유"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.to_message().render(core::UiLanguage::English), c.english);
    EXPECT_EQ(core::sync_error_from_io(core::FsError::os(ENOENT)).kind, SyncError::Kind::Changed);
    EXPECT_EQ(core::sync_error_from_io(core::FsError::os(ELOOP)).kind, SyncError::Kind::Changed);
    EXPECT_EQ(core::sync_error_from_io(core::FsError::os(EIO)).kind, SyncError::Kind::ReadFailed);
}

// The WebDAV share's bridge turns each rename into a MOVE; its daemon keeps
// a connection for every MOVE until, after about 32, the whole mount stalls,
// and it cannot rename a folder at all. A sync of a thousand files onto a
// folder there that holds part of them already (whole folders missing, and
// files missing from the folders it has) writes each item at its place with
// no MOVE, byte for byte, leaves no work folder or record, and a copy of a
// conflict still takes the next free number.
TEST_F(FolderSyncTest, AThousandFilesSyncOntoAWebDavShareWithoutARenameThere) {
    LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const LoopbackShare dav = shares.dav();
    const auto bytes_of = [](int i) {
        std::string bytes(50'000 + static_cast<std::size_t>(i), '\0');
        for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 2654435761u + i) >> 11);
        return bytes;
    };
    // Folders "part 0" to "part 4" are missing on the share; of the others it has every other file.
    const stdfs::path right = dav.served / "synced";
    stdfs::create_directories(right);
    for (int i = 0; i < 1000; ++i) {
        const std::string file =
            "part " + std::to_string(i / 100) + "/set-" + std::to_string(i / 10 % 10) + "/f" + std::to_string(i) + ".bin";
        temp.write_file("L/" + file, bytes_of(i));
        if (i >= 500 && i % 2 == 0) {
            stdfs::create_directories((right / file).parent_path());
            std::ofstream(right / file, std::ios::binary) << bytes_of(i);
        }
    }
    temp.write_file("L/c.txt", "new");
    std::ofstream(right / "c.txt") << "old";
    std::ofstream(right / "c (2).txt") << "taken";

    auto comparison = core::compare_folders(fs, path("L"), (dav.mounted / "synced").string());
    ASSERT_TRUE(comparison);
    auto names = sync(*comparison, SyncDirection::LeftToRight, true);
    ASSERT_TRUE(names) << names.error().to_message().render(core::UiLanguage::English);
    EXPECT_EQ(names->size(), 5u + 1 + 250);
    EXPECT_EQ(names->front(), "c (3).txt");
    EXPECT_EQ(read_file(right / "c (3).txt"), "new");
    EXPECT_EQ(read_file(right / "c.txt"), "old");
    stdfs::remove(right / "c.txt");
    stdfs::remove(right / "c (2).txt");
    stdfs::rename(right / "c (3).txt", right / "c.txt");
    EXPECT_TRUE(*fs.same_tree(path("L"), right.string()));
    EXPECT_EQ(read_file(shares.dav_requests()).find("\"MOVE "), std::string::npos);
    for (const auto& entry : stdfs::recursive_directory_iterator(right))
        EXPECT_FALSE(core::is_work_folder_name(entry.path().filename().string())) << entry.path();
    EXPECT_EQ(journal->load_records().records.size(), 0u);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].size(), names->size());
}

} // namespace
} // namespace vorna::testing
