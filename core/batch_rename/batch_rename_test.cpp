// Batch renames over a real folder, including renames that fail in the
// middle and must be taken back.
#include "core/batch_rename/batch_rename.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace stdfs = std::filesystem;
using S = RenameStatus;
using vorna::testing::RealCoreOs;

// The real CoreOs, with every kernel rename logged as "from>to" (file names)
// and a hook that may act first or make it fail with an errno.
class WatchedOs final : public RealCoreOs {
public:
    mutable std::vector<std::string> renames;
    std::function<std::optional<int>(std::string_view to)> before_rename;
    bool keeps_birth_times = true; // false: as on file systems that record none

    FsResult<EntryMetadata> stat_at(int dir, const std::string& name) const override {
        auto metadata = RealCoreOs::stat_at(dir, name);
        if (metadata && !keeps_birth_times) metadata->created.reset();
        return metadata;
    }

    FsResult<void> rename_at(int from_dir, const char* from, int to_dir, const char* to,
                             bool no_replace) const override {
        const std::string from_name = stdfs::path(from).filename().string();
        const std::string to_name = stdfs::path(to).filename().string();
        if (before_rename) {
            if (auto fault = before_rename(to_name)) return os_fail(*fault);
        }
        renames.push_back(from_name + ">" + to_name);
        return RealCoreOs::rename_at(from_dir, from, to_dir, to, no_replace);
    }
};

class BatchRenameTest : public vorna::testing::TempFolderTest {
public:
    WatchedOs os;
    DiskFileSystem disk{os};
    std::string folder = temp.make_folder("d").string();
    std::vector<std::string> items;

    void SetUp() override {
        for (int i = 1; i <= 5; ++i)
            items.push_back(temp.write_file("d/a" + std::to_string(i) + ".txt", std::to_string(i)).string());
    }
    std::string at(std::string_view name) const { return folder + "/" + std::string(name); }
    std::set<std::string> names_on_disk() const {
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    std::vector<RenameStep> planned(const std::vector<std::string>& new_names) const {
        auto steps = plan_rename_steps(disk, items, new_names);
        EXPECT_TRUE(steps);
        return steps ? *steps : std::vector<RenameStep>{};
    }
    const std::vector<std::string> numbered = {"n1.txt", "n2.txt", "n3.txt", "n4.txt", "n5.txt"};
    const std::set<std::string> originals = {"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt"};
};

TEST_F(BatchRenameTest, StatusesOfNewNames) {
    temp.write_file("d/taken.txt", "x");
    struct Case {
        std::vector<std::string> names;
        std::vector<S> expected;
    };
    const Case cases[] = {
        {{"b1.txt", "b2.txt", "b3.txt", "b4.txt", "b5.txt"}, {S::Usable, S::Usable, S::Usable, S::Usable, S::Usable}},
        {{"a1.txt", "a1.txt", "same.txt", "same.txt", "taken.txt"}, {S::Usable, S::InUse, S::InUse, S::InUse, S::InUse}},
        {{"a/b", "", "a3.txt", "..", "ok"}, {S::Unusable, S::Unusable, S::Usable, S::Unusable, S::Usable}},
        {{"a2.txt", "x", "y", "z", "w"}, {S::InUse, S::Usable, S::Usable, S::Usable, S::Usable}},
        {{"one"}, {S::Unusable, S::Unusable, S::Unusable, S::Unusable, S::Unusable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        EXPECT_EQ(plan_batch_rename(disk, items, c.names), c.expected);
    }
    EXPECT_EQ(plan_batch_rename(disk, {}, {"x"}), std::vector<S>{S::Unusable});
    EXPECT_TRUE(plan_batch_rename(disk, {}, {}).empty());
}

TEST_F(BatchRenameTest, PreviewShowsNewNamesAndWhetherTheyChange) {
    auto rows = preview_batch_rename(disk, {items[0], items[1]}, build_rename_ops("a1", "a2", "", false));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (RenamePreviewRow{items[0], "a2.txt", true, S::InUse}));
    EXPECT_EQ(rows[1], (RenamePreviewRow{items[1], "a2.txt", false, S::Usable}));
}

TEST_F(BatchRenameTest, PlanningRefusesBatchesThatCannotRun) {
    temp.write_file("d/sub/inner.txt", "i");
    auto nested = plan_rename_steps(disk, {at("sub"), at("sub/inner.txt")}, {"sub2", "inner2.txt"});
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error(), RenameOutcome::nested_items());

    auto invalid = plan_rename_steps(disk, {items[0], items[1]}, {"same", "same"});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), RenameOutcome::invalid({S::InUse, S::InUse}));

    auto checked = run_checked_rename_steps(
        disk, {{items[0], at("x.txt"), *disk.fingerprint(items[0])}, {items[1], at("sub/y.txt"), *disk.fingerprint(items[1])}});
    EXPECT_EQ(checked.outcome, RenameOutcome::invalid({S::Usable, S::Unusable}));
    EXPECT_TRUE(os.renames.empty());
    EXPECT_TRUE(stdfs::exists(items[0]));
}

TEST_F(BatchRenameTest, BatchRunsAndIsUndone) {
    auto steps = planned({"n1.txt", "a2.txt", "n3.txt", "n4.txt", "n5.txt"});
    ASSERT_EQ(steps.size(), 4u) << "an unchanged name needs no step";
    ASSERT_TRUE(run_checked_rename_steps(disk, steps).ok());
    EXPECT_EQ(names_on_disk(), (std::set<std::string>{"n1.txt", "a2.txt", "n3.txt", "n4.txt", "n5.txt"}));
    EXPECT_EQ(vorna::testing::read_file(at("n3.txt")), "3");

    os.renames.clear();
    ASSERT_TRUE(undo_rename_steps(disk, steps).ok());
    EXPECT_EQ(names_on_disk(), originals);
    EXPECT_EQ(os.renames, (std::vector<std::string>{"n5.txt>a5.txt", "n4.txt>a4.txt", "n3.txt>a3.txt", "n1.txt>a1.txt"}));
}

TEST_F(BatchRenameTest, AFolderSwappedForALinkToALookAlikeStopsTheRun) {
    // Without birth times, a copy with the same size and modification time
    // has the same fingerprint as the planned item; only its identity differs.
    os.keeps_birth_times = false;
    const auto planned_file = temp.write_file("d/box/f.txt", "1");
    const std::vector<std::string> box_items = {planned_file.string()};
    auto steps = plan_rename_steps(disk, box_items, {"g.txt"});
    ASSERT_TRUE(steps);

    stdfs::rename(temp / "d/box", temp / "d/box-real");
    const auto decoy = temp.write_file("d/decoy/f.txt", "1");
    stdfs::last_write_time(decoy, stdfs::last_write_time(temp / "d/box-real/f.txt"));
    stdfs::create_directory_symlink(temp / "d/decoy", temp / "d/box");
    ASSERT_EQ(disk.fingerprint(planned_file.string()), (*steps)[0].fingerprint) << "the look-alike passes that check";

    const RenameRun run = run_checked_rename_steps(disk, *steps);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.outcome->kind, RenameOutcome::Kind::Changed);
    EXPECT_TRUE(stdfs::exists(decoy)) << "nothing renamed in the other folder";
    EXPECT_TRUE(os.renames.empty());
}

TEST_F(BatchRenameTest, FailureInTheMiddleTakesBackEveryRenameAlreadyDone) {
    struct Case {
        std::string name;
        std::function<std::optional<int>(BatchRenameTest&, std::string_view)> hook;
        RenameOutcome expected;
        std::set<std::string> extra; // items someone else made meanwhile
    };
    const Case cases[] = {
        {"rename fails",
         [](BatchRenameTest&, std::string_view to) { return to == "n3.txt" ? std::optional(EACCES) : std::nullopt; },
         RenameOutcome::failed(FsError::os(EACCES)), {}},
        {"source edited before its turn",
         [](BatchRenameTest& t, std::string_view to) {
             if (to == "n2.txt") std::ofstream(t.at("a3.txt"), std::ios::app) << "more";
             return std::optional<int>();
         },
         RenameOutcome::changed(at("a3.txt")), {}},
        {"target made before its turn",
         [](BatchRenameTest& t, std::string_view to) {
             if (to == "n2.txt") std::ofstream(t.at("n3.txt")) << "theirs";
             return std::optional<int>();
         },
         RenameOutcome::in_use(at("n3.txt")), {"n3.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::remove(at("n3.txt"));
        stdfs::remove(at("a3.txt"));
        temp.write_file("d/a3.txt", "3");
        auto steps = planned(numbered);
        os.renames.clear();
        os.before_rename = [&](std::string_view to) { return c.hook(*this, to); };

        RenameRun run = run_checked_rename_steps(disk, steps);
        os.before_rename = nullptr;

        EXPECT_EQ(run.outcome, c.expected);
        EXPECT_TRUE(run.in_effect.empty());
        std::set<std::string> expected_names = originals;
        expected_names.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(names_on_disk(), expected_names);
        EXPECT_EQ(os.renames, (std::vector<std::string>{"a1.txt>n1.txt", "a2.txt>n2.txt", "n2.txt>a2.txt",
                                                         "n1.txt>a1.txt"}));
    }
    EXPECT_EQ(vorna::testing::read_file(at("n3.txt")), "theirs");
}

TEST_F(BatchRenameTest, RenamesThatCannotBeTakenBackAreReportedAndStayInEffect) {
    auto steps = planned(numbered);
    os.before_rename = [](std::string_view to) {
        return to == "n3.txt" || to == "a1.txt" ? std::optional(EACCES) : std::nullopt;
    };
    RenameRun run = run_rename_steps(disk, steps);
    os.before_rename = nullptr;

    ASSERT_TRUE(run.outcome);
    EXPECT_EQ(run.outcome->kind, RenameOutcome::Kind::Failed);
    EXPECT_EQ(run.outcome->not_restored, std::vector<std::string>{at("n1.txt")});
    EXPECT_EQ(run.in_effect, std::vector<RenameStep>{steps[0]});
    EXPECT_EQ(run.outcome->render(UiLanguage::English),
              "You do not have permission. (Permission denied, os error 13)\nItem not restored to its original location: " +
                  at("n1.txt"));
    EXPECT_EQ(names_on_disk(), (std::set<std::string>{"n1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt"}));

    // A stop of another kind keeps its kind, and lists what stays renamed in the window's language.
    stdfs::rename(at("n1.txt"), at("a1.txt"));
    steps = planned(numbered);
    os.before_rename = [this](std::string_view to) {
        if (to == "n2.txt") std::ofstream(at("a3.txt"), std::ios::app) << "more";
        return to == "a1.txt" ? std::optional(EACCES) : std::nullopt;
    };
    run = run_rename_steps(disk, steps);
    os.before_rename = nullptr;
    RenameOutcome changed = RenameOutcome::changed(at("a3.txt"));
    changed.not_restored = {at("n1.txt")};
    EXPECT_EQ(run.outcome, changed);
    EXPECT_EQ(run.outcome->render(UiLanguage::English), "The item changed, so the rename cannot be undone.\n" +
                                                            at("a3.txt") + "\nItem not restored to its original location: " +
                                                            at("n1.txt"));
}

TEST_F(BatchRenameTest, UndoOfAChangedItemStopsBeforeTakingAnythingBack) {
    auto steps = planned(numbered);
    ASSERT_TRUE(run_rename_steps(disk, steps).ok());
    std::ofstream(at("n2.txt"), std::ios::app) << "edited";

    RenameRun undone = undo_rename_steps(disk, steps);

    EXPECT_EQ(undone.outcome, RenameOutcome::changed(at("n2.txt")));
    EXPECT_EQ(undone.in_effect, steps);
    EXPECT_EQ(names_on_disk(), (std::set<std::string>{"n1.txt", "n2.txt", "n3.txt", "n4.txt", "n5.txt"}));
}

} // namespace
} // namespace vorna::core
