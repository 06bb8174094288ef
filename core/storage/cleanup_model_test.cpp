// The cleanup sheet's model over real trees: scans taken or dropped, the
// choice, the keep list on disk, and the checked move to the Trash that
// refuses folders changed since the scan.
#include "core/storage/cleanup_model.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/stores/kept_paths.h"
#include "testing/transfer_fixture.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class CleanupModelTest : public testing::TransferFixture {
protected:
    CleanupModelTest() {
        temp.write_file("proj/package.json", "{}");
        temp.write_file("proj/node_modules/dep/index.js", "x");
        temp.write_file("proj/Cargo.toml", "[package]");
        temp.write_file("proj/target/debug/app", "bin");
        temp.make_folder("home/.npm/_cacache");
    }

    // Scans the project and its home into the model, as the sheet does.
    void scan() {
        const auto generation = model.start_scan();
        ASSERT_TRUE(model.accept_scan_result(
            generation, find_cleanup_candidates(fs, path("proj"), path("home"), load_kept_paths(kept_file()), false)));
    }
    void choose(std::size_t position) { toggle_cleanup_choice(model, cleanup_key((*model.scan_result)[position])); }
    Strings shown() const {
        Strings paths;
        for (const auto& row : model.cleanup_rows()) paths.push_back(row.path);
        return paths;
    }
    fs::path kept_file() const { return kept_paths_file(temp / "data"); }
    std::string english_status() const { return model.status ? model.status->render(UiLanguage::English) : ""; }
    // The two presses of "Move Selection to Trash".
    std::optional<TrashRun> confirm_trash() {
        EXPECT_FALSE(CleanupSheet::press_trash(model, fs));
        EXPECT_TRUE(model.armed);
        return CleanupSheet::press_trash(model, fs);
    }

    CleanupModel model;
};

TEST_F(CleanupModelTest, OnlyTheAwaitedScanIsTakenAndItClearsTheChoice) {
    scan();
    choose(0);
    model.armed = true;
    const auto older = model.start_scan();
    const auto newer = model.start_scan();
    EXPECT_FALSE(model.accept_scan_result(CleanupScan{older, {}}));
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(model.chosen_count(), 1u);
    EXPECT_TRUE(model.accept_scan_result(CleanupScan{newer, {}}));
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(model.chosen.empty());
    EXPECT_FALSE(model.armed);
}

TEST_F(CleanupModelTest, TogglingFlipsAShownCandidateAndIgnoresAnyOtherKey) {
    scan();
    EXPECT_EQ(shown(), (Strings{path("home/.npm/_cacache"), path("proj/node_modules"), path("proj/target")}));
    choose(2);
    choose(1);
    EXPECT_EQ(model.chosen_keys(), (std::vector<CleanupKey>{cleanup_key((*model.scan_result)[1]),
                                                            cleanup_key((*model.scan_result)[2])}));
    EXPECT_TRUE(model.cleanup_rows()[1].chosen);
    EXPECT_FALSE(model.cleanup_rows()[0].chosen);
    choose(2);
    EXPECT_EQ(model.chosen_count(), 1u);
    EXPECT_TRUE(model.is_chosen((*model.scan_result)[1]));

    CleanupKey stale = cleanup_key((*model.scan_result)[0]);
    stale.fingerprint = "Folder:1:2:0"; // the folder changed since
    const auto before = model.chosen;
    toggle_cleanup_choice(model, stale);
    EXPECT_EQ(model.chosen, before);
    EXPECT_EQ(cleanup_chosen_items(model).front().first, 1u);
}

TEST_F(CleanupModelTest, KeptFoldersAreStoredAndNeverOfferedAgain) {
    scan();
    choose(1);
    model.status = LocalizedMessage(344);
    model.keep_chosen(temp / "data");
    EXPECT_FALSE(model.status);
    EXPECT_EQ(shown(), (Strings{path("home/.npm/_cacache"), path("proj/target")}));
    EXPECT_TRUE(model.chosen.empty());
    EXPECT_EQ(load_kept_paths(kept_file()), (Strings{path("proj/node_modules")}));

    scan();
    EXPECT_EQ(shown(), (Strings{path("home/.npm/_cacache"), path("proj/target")}));
    choose(1);
    model.keep_chosen(temp / "data");
    EXPECT_EQ(load_kept_paths(kept_file()), (Strings{path("proj/node_modules"), path("proj/target")}));
}

TEST_F(CleanupModelTest, KeepingComparesDriveLetterPathsWithoutCaseAndOthersExactly) {
    fs::create_directories(kept_file().parent_path());
    ASSERT_TRUE(write_kept_paths(kept_file(), Kept{{"c:\\work\\NODE_MODULES", "/a/B"}}));
    const auto candidate = [](std::string p) { return CleanupCandidate{.path = std::move(p), .name = "x"}; };
    model.accept_scan_result(0, {candidate("C:\\Work\\node_modules"), candidate("/a/b")});
    choose(0);
    choose(1);
    model.keep_chosen(temp / "data");
    EXPECT_EQ(load_kept_paths(kept_file()), (Strings{"c:\\work\\NODE_MODULES", "/a/B", "/a/b"}));
}

TEST_F(CleanupModelTest, AKeepListThatCannotBeWrittenKeepsTheChoiceAndSaysSo) {
    scan();
    choose(1);
    temp.write_file("data/explorer", "a file where the folder should be");
    model.keep_chosen(temp / "data");
    EXPECT_TRUE(english_status().starts_with("The exclusion list could not be saved. (")) << english_status();
    EXPECT_EQ(model.status->id, 343);
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(model.chosen_count(), 1u);
}

TEST_F(CleanupModelTest, ChosenFoldersGoToTheTrashThroughTheCheckedMoveAndTheirProjectFilesStay) {
    scan();
    choose(1);
    choose(2);
    const auto run = confirm_trash();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->paths, (Strings{path("proj/node_modules"), path("proj/target")}));
    ASSERT_EQ(run->items.size(), 2u);
    EXPECT_EQ(run->items[0].companion->name, "package.json");

    const auto outcome = this->run(checked_trash_operation(*run));
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(names_in("proj"), (Strings{"Cargo.toml", "package.json"}));
    EXPECT_EQ(names_in("trash"), (Strings{"1-node_modules", "2-target"}));
    EXPECT_EQ(testing::read_file(temp / "trash/1-node_modules/dep/index.js"), "x");
}

TEST_F(CleanupModelTest, AFolderChangedAfterTheScanRefusesTheWholeRunAndNothingMoves) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& proj)> change;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"replaced by a link to another folder",
         [](const fs::path& proj) {
             fs::rename(proj / "target", proj / "../moved-target");
             fs::create_directory_symlink(proj / "../moved-target", proj / "target");
         },
         "target"},
        {"replaced by another folder of the same name",
         [](const fs::path& proj) {
             fs::rename(proj / "target", proj / "../old-target");
             fs::create_directory(proj / "target");
         },
         "target"},
        {"its project file deleted", [](const fs::path& proj) { fs::remove(proj / "package.json"); }, "node_modules"},
        {"its project file rewritten",
         [](const fs::path& proj) { std::ofstream(proj / "package.json") << "{\"name\": \"changed\"}"; },
         "node_modules"},
        {"the project folder itself replaced",
         [](const fs::path& proj) {
             fs::rename(proj, proj.parent_path() / "proj-old");
             fs::create_directories(proj / "node_modules");
             fs::create_directories(proj / "target");
         },
         "node_modules"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(temp / "proj");
        fs::remove_all(temp / "moved-target");
        fs::remove_all(temp / "old-target");
        fs::remove_all(temp / "proj-old");
        temp.write_file("proj/package.json", "{}");
        temp.make_folder("proj/node_modules");
        temp.write_file("proj/Cargo.toml", "");
        temp.make_folder("proj/target");
        scan();
        choose(1);
        choose(2);
        c.change(temp / "proj");

        EXPECT_FALSE(confirm_trash());
        EXPECT_FALSE(model.armed);
        EXPECT_EQ(model.status, LocalizedMessage(345).with_arg("name", c.name));
        EXPECT_TRUE(names_in("trash").empty());
        // The next press only arms the sheet again.
        EXPECT_FALSE(CleanupSheet::press_trash(model, fs));
        EXPECT_TRUE(model.armed);
    }
    EXPECT_EQ(english_status(), "'node_modules' changed after it was found. Reload the list.");
}

TEST_F(CleanupModelTest, PreparingChecksPositionsAndLeavesRepeatedPathsOut) {
    scan();
    const auto& candidates = *model.scan_result;
    const std::vector<std::size_t> repeated = {1, 1, 0};
    const auto run = prepare_trash_run(candidates, repeated, fs);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->paths, (Strings{path("proj/node_modules"), path("home/.npm/_cacache")}));
    EXPECT_FALSE(run->items[1].companion);

    const std::vector<std::size_t> outside = {0, 7};
    EXPECT_EQ(prepare_trash_run(candidates, outside, fs).error(), (TrashRunRefusal{TrashRunRefusal::Reason::NotFound}));
    EXPECT_EQ(TrashRunRefusal{}.message().render(UiLanguage::English), "The selected item could not be found.");

    // Nothing chosen or nothing scanned: the button does nothing at all.
    EXPECT_FALSE(CleanupSheet::press_trash(model, fs));
    EXPECT_FALSE(model.armed);
    CleanupModel empty;
    empty.armed = true;
    EXPECT_FALSE(CleanupSheet::trash_chosen(empty, fs));
}

TEST_F(CleanupModelTest, AFolderSwappedAfterTheCheckIsStillCaughtByTheCheckedMove) {
    scan();
    choose(1);
    const auto run = confirm_trash();
    ASSERT_TRUE(run);
    fs::rename(temp / "proj/node_modules", temp / "elsewhere");
    fs::create_directory(temp / "proj/node_modules");

    const auto outcome = this->run(checked_trash_operation(*run));
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(names_in("trash").empty());
    EXPECT_TRUE(fs::exists(temp / "proj/node_modules"));
}

} // namespace
} // namespace vorna::core
