// The Clean Up Caches sheet in a real explorer window on the kelv test
// platform, over a project tree and a home folder made by the test: the
// scan's rows, choosing, the two-press move to a folder Trash, the refusal
// of a folder replaced after the scan, and keeping folders off the list.
#include "ui/sheets/cleanup_sheet.h"

#include <gtest/gtest.h>

#include "core/stores/kept_paths.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "testing/folder_trash.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/tags_sheet.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class CleanupSheetTest : public ::testing::Test {
  protected:
    TempFolder temp;
    fs::path home = temp.make_folder("home");
    fs::path project = temp.make_folder("home/project");
    fs::path trash = temp.make_folder("trash");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};

    CleanupSheetTest() {
        temp.write_file("home/.npm/_cacache/index", "i");
        temp.write_file("home/project/package.json", "{}");
        temp.write_file("home/project/node_modules/left-pad/index.js", "x");
        temp.write_file("home/project/Cargo.toml", "[package]");
        temp.write_file("home/project/target/debug/app", "x");
        h.services.trash = std::make_shared<vorna::testing::FolderTrash>(trash.string());
    }

    kelv::Entity<ExplorerView> open_sheet(const fs::path& folder) {
        auto view = h.open(folder.string());
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
        return view;
    }
    const core::CleanupModel& model(const kelv::Entity<ExplorerView>& view) {
        return h.read(view).sheet->get<sheet::Cleanup>().session->model;
    }
    bool shows(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) {
        h.t.click_id(h.last_window, id);
        h.t.run_until_parked();
    }
    std::vector<std::string> row_names(const kelv::Entity<ExplorerView>& view) {
        std::vector<std::string> names;
        for (const core::CleanupRow& row : model(view).cleanup_rows())
            names.push_back(row.candidate.name);
        return names;
    }
};

// Opened over another sheet, the cleanup sheet closes it with its close
// step: the tag editor's, which lists the folder again for the tags it gave.
TEST_F(CleanupSheetTest, OpenedOverTheTagEditorItClosesTheEditorWithItsCloseStep) {
    auto view = h.open(project.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        ui::open_sheet(v, Sheet{sheet::Tags{{(project / "package.json").string()}}}, cx);
    });
    ASSERT_TRUE(h.read(view).sheet->is<sheet::Tags>());
    temp.write_file("home/project/made-meanwhile.txt", "x");
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    h.t.run_until_parked();
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Cleanup>());
    const std::vector<std::string> names = h.row_names(view);
    EXPECT_NE(std::ranges::find(names, "made-meanwhile.txt"), names.end()) << "the editor's close step listed the folder again";
}

TEST_F(CleanupSheetTest, TheScanListsTheCachesAndTheSecondPressMovesTheChosenOnesToTheTrash) {
    auto view = h.open(project.string());
    view.update(h.t.app(), [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_FALSE(model(view).scan_result) << "scanning";
    h.t.run_until_parked();
    ASSERT_EQ(row_names(view), (std::vector<std::string>{"_cacache", "node_modules", "target"}));
    EXPECT_TRUE(shows("cleanup:2"));
    EXPECT_FALSE(shows("cleanup:3"));

    // Nothing chosen: both actions are off.
    click("cleanup-trash");
    EXPECT_FALSE(model(view).armed);

    click("cleanup:1");
    click("cleanup:2");
    EXPECT_EQ(model(view).chosen_count(), 2u);
    click("cleanup-trash");
    EXPECT_TRUE(model(view).armed) << "the first press only asks";
    ASSERT_TRUE(shows("cleanup-confirm"));
    EXPECT_TRUE(fs::exists(project / "node_modules"));
    click("cleanup:2");
    EXPECT_FALSE(model(view).armed) << "a toggle takes the question back";
    EXPECT_FALSE(shows("cleanup-confirm"));

    click("cleanup-trash");
    click("cleanup-trash");
    EXPECT_FALSE(h.read(view).sheet) << "the sheet closes for the move";
    EXPECT_FALSE(fs::exists(project / "node_modules"));
    EXPECT_TRUE(fs::exists(trash / "1-node_modules/left-pad/index.js"));
    EXPECT_TRUE(fs::exists(project / "target")) << "only the chosen folder moved";
}

TEST_F(CleanupSheetTest, AFolderReplacedAfterTheScanIsRefusedAndNothingMoves) {
    auto view = open_sheet(project);
    click("cleanup:1");
    click("cleanup-trash");
    fs::remove_all(project / "node_modules");
    temp.write_file("home/project/node_modules/other/index.js", "y");
    click("cleanup-trash");
    ASSERT_TRUE(h.read(view).sheet) << "the sheet stays open";
    EXPECT_FALSE(model(view).armed);
    ASSERT_TRUE(shows("cleanup-status"));
    EXPECT_EQ(model(view).status->render(core::UiLanguage::English),
              "'node_modules' changed after it was found. Reload the list.");
    EXPECT_TRUE(fs::exists(project / "node_modules/other/index.js"));
    EXPECT_TRUE(fs::is_empty(trash));
}

TEST_F(CleanupSheetTest, KeptFoldersLeaveTheListAndAreNotOfferedAgain) {
    auto view = open_sheet(project);
    click("cleanup:0");
    click("cleanup:2");
    click("cleanup-keep");
    EXPECT_EQ(row_names(view), std::vector<std::string>{"node_modules"});
    EXPECT_EQ(model(view).chosen_count(), 0u);
    EXPECT_EQ(core::load_kept_paths(temp / "data/explorer/cleanup-kept.json"),
              (std::vector<std::string>{(home / ".npm/_cacache").string(), (project / "target").string()}));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_EQ(row_names(view), std::vector<std::string>{"node_modules"});

    // The list cannot be written: the sheet says so and keeps its rows.
    fs::remove_all(temp / "data/explorer");
    temp.write_file("data/explorer", "a file where the folder should be");
    click("cleanup:0");
    click("cleanup-keep");
    EXPECT_EQ(row_names(view), std::vector<std::string>{"node_modules"});
    ASSERT_TRUE(model(view).status);
    EXPECT_TRUE(
        model(view).status->render(core::UiLanguage::English).starts_with("The exclusion list could not be saved."));
    EXPECT_TRUE(shows("cleanup-status"));
}

TEST_F(CleanupSheetTest, AnEmptyHomeLeavesOutTheHomeCachesButStillScansTheFolder) {
    ScopedEnv empty_home{"HOME", ""};
    auto view = open_sheet(project);
    EXPECT_EQ(row_names(view), (std::vector<std::string>{"node_modules", "target"}));
}

TEST_F(CleanupSheetTest, NothingFoundOrNoFolderAndALongListThatScrolls) {
    const fs::path empty = temp.make_folder("empty");
    fs::remove_all(home / ".npm");
    auto view = open_sheet(empty);
    EXPECT_TRUE(row_names(view).empty());
    EXPECT_TRUE(shows("cleanup-nothing"));
    click("cleanup-keep");
    click("cleanup-trash");
    EXPECT_FALSE(model(view).armed);
    EXPECT_EQ(model(view).chosen_count(), 0u);

    // Forty rows: ids count from 0 and the list stays within 300 px.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) {
        core::CleanupModel& m = v.sheet->get<sheet::Cleanup>().session->model;
        core::CleanupCandidates many;
        for (int i = 0; i < 40; ++i) {
            many.push_back({.path = "/p/" + std::to_string(i) + "/node_modules", .name = "node_modules"});
        }
        m.accept_scan_result(m.start_scan(), std::move(many));
    });
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_TRUE(shows("cleanup:39"));
    EXPECT_FALSE(shows("cleanup:40"));
    const std::optional<kelv::Bounds> rows = h.t.bounds_of(h.last_window, "cleanup-rows");
    ASSERT_TRUE(rows);
    EXPECT_LE(rows->size.height, 300.f);

    // The Trash is no folder: the sheet does not open there.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.dispatch(view, core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_cleanup_sheet(v, cx); });
    EXPECT_FALSE(h.read(view).sheet);
}

} // namespace
} // namespace vorna::ui
