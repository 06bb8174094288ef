// The Compare and Sync Folders sheet on the kelv test platform over real
// folders: opening, comparing, the rows and counts it draws, the controls,
// syncing (nothing overwritten, copies undoable) and late results.
#include "ui/sheets/compare_sync_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/fs/work_folder.h"
#include "core/text/text_ids.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/folder_sync_tasks.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Direction = core::SyncDirection;

std::string sync_file_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a hook before the data of each copied file is written.
class SyncCopyHookOs final : public platform::LinuxCoreOs {
  public:
    std::function<void()> before_copy;
    core::FsResult<struct stat> copy_data(int source, int target) const override {
        if (before_copy) before_copy();
        return LinuxCoreOs::copy_data(source, target);
    }
};

class CompareSyncTest : public ::testing::Test {
  protected:
    TempFolder temp;
    fs::path home = temp.make_folder("home");
    fs::path left = temp.make_folder("home/L");
    fs::path right = temp.make_folder("home/R");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};

    // A window tall enough for the whole card with its longest list.
    kelv::Entity<ExplorerView> open_window(const fs::path& folder) {
        kelv::Entity<ExplorerView> view = h.t.app().new_entity<ExplorerView>(
            [&](ExplorerView::Cx& cx) { return ExplorerView::make({.folder = folder.string()}, h.services, cx); });
        h.last_window = h.t.open_view({1000, 900}, view);
        h.t.run_until_parked();
        return view;
    }
    kelv::Entity<ExplorerView> open_at_left() {
        auto view = open_window(left);
        open_sheet(view);
        return view;
    }
    void open_sheet(const kelv::Entity<ExplorerView>& view) {
        h.update(view,
                 [](ExplorerView& v, ExplorerView::Cx& cx) { vorna::ui::open_sheet(v, sheet::CompareSync{}, cx); });
    }
    void type_right(const kelv::Entity<ExplorerView>& view, std::string text) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.sheets->sheet_inputs[0]->set_text(std::move(text));
            cx.notify();
        });
    }
    // The path typed and Enter pressed in the field.
    void compare(const kelv::Entity<ExplorerView>& view, std::string text) {
        type_right(view, std::move(text));
        h.t.key(h.last_window, "enter");
    }
    std::shared_ptr<core::SyncTool> tool(const kelv::Entity<ExplorerView>& view) {
        return open_sync_tool(h.read(view));
    }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    std::string label(std::string_view id) {
        const kelv::AccessibilityNode* node = h.t.platform_window(h.last_window).accessibility_node(id);
        return node != nullptr ? node->label : std::string("(none)");
    }
};

TEST(SyncDifferenceRow, TheBadgeSaysWhatTheDirectionDoesWithTheItem) {
    const uikit::Palette p = uikit::Palette::for_mode(false);
    using K = core::RowKind;
    const struct {
        K kind;
        bool links;
        Direction direction;
        SyncBadge badge;
    } cases[] = {
        {K::LeftOnly, false, Direction::LeftToRight, {core::text::copy_to_right, p.accent}},
        {K::LeftOnly, false, Direction::BothWays, {core::text::copy_to_right, p.accent}},
        {K::LeftOnly, false, Direction::RightToLeft, {core::text::left_only, p.text_secondary}},
        {K::RightOnly, false, Direction::LeftToRight, {core::text::right_only, p.text_secondary}},
        {K::RightOnly, false, Direction::RightToLeft, {core::text::copy_to_left, p.accent}},
        {K::RightOnly, false, Direction::BothWays, {core::text::copy_to_left, p.accent}},
        {K::Differs, false, Direction::LeftToRight, {core::text::sync_conflict, p.orange}},
        {K::Differs, false, Direction::BothWays, {core::text::sync_conflict, p.orange}},
        // Links are never copied, whatever the kind and direction.
        {K::Differs, true, Direction::LeftToRight, {core::text::contains_links_not_copied, p.text_faint}},
        {K::LeftOnly, true, Direction::LeftToRight, {core::text::contains_links_not_copied, p.text_faint}},
        {K::RightOnly, true, Direction::BothWays, {core::text::contains_links_not_copied, p.text_faint}},
    };
    for (const auto& c : cases) {
        const core::SyncRow row{.path = "a", .has_links = c.links, .kind = c.kind};
        EXPECT_EQ(sync_row_badge(row, c.direction, p), c.badge)
            << static_cast<int>(c.kind) << " " << c.links << " " << static_cast<int>(c.direction);
    }
}

TEST_F(CompareSyncTest, OpensOnlyOverAFolderWithTheFocusedFolderOnTheLeft) {
    auto view = open_window(left);
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    open_sheet(view);
    EXPECT_FALSE(h.read(view).sheet) << "nothing opens over the Trash";
    EXPECT_EQ(h.read(view).sheets->tool_openings, 0u);

    h.dispatch(view, {core::ScreenCommand::GoBack{}});
    open_sheet(view);
    ASSERT_TRUE(tool(view));
    EXPECT_EQ(tool(view)->left, left.string());
    EXPECT_EQ(tool(view)->token, 1u);
    EXPECT_TRUE(shown("sync-sheet"));
    EXPECT_EQ(label("sync-result-note"), "Press Compare to check file contents and subfolders.");
    EXPECT_EQ(label("sync-apply"), "Sync (0)");
    EXPECT_TRUE(h.read(view).sheets->sheet_inputs[0]->focus_handle().is_focused(h.t.window(h.last_window)));
}

TEST_F(CompareSyncTest, ComparesSyncsEachWayAndOverwritesNothing) {
    temp.write_file("home/L/a.txt", "a");
    temp.write_file("home/L/same.txt", "same");
    temp.write_file("home/L/c.txt", "left");
    temp.write_file("home/L/sub/x.txt", "x");
    temp.write_file("home/R/same.txt", "same");
    temp.write_file("home/R/c.txt", "right");
    temp.write_file("home/R/r.txt", "r");
    auto view = open_at_left();
    compare(view, "  " + right.string() + " ");
    ASSERT_TRUE(tool(view)->comparison);
    EXPECT_EQ(label("sync-differences"), "4 differences"); // a.txt, c.txt, r.txt, sub
    EXPECT_EQ(label("sync-apply"), "Sync (2)");            // a.txt and sub; the conflict is skipped
    EXPECT_EQ(label("sync-compare"), "Compare Again");
    EXPECT_FALSE(shown("sync-excluded"));

    // Options change the counts at once, without comparing again.
    click("sync-copy-conflicts");
    EXPECT_EQ(label("sync-apply"), "Sync (3)");
    click("sync-mode-2");
    EXPECT_FALSE(shown("sync-copy-conflicts")) << "no conflict copies both ways";
    EXPECT_EQ(label("sync-planned"), "3 to copy"); // a.txt, sub, r.txt
    click("sync-mode-0");
    EXPECT_EQ(tool(view)->generation, 1u);

    click("sync-apply");
    EXPECT_FALSE(tool(view)->busy);
    EXPECT_FALSE(tool(view)->comparison);
    EXPECT_EQ(label("sync-notice"), "3 items copied. Compare again to check the result.");
    EXPECT_EQ(label("sync-compare"), "Compare");
    EXPECT_EQ(sync_file_text(right / "a.txt"), "a");
    EXPECT_EQ(sync_file_text(right / "sub/x.txt"), "x");
    EXPECT_EQ(sync_file_text(right / "c (2).txt"), "left");
    EXPECT_EQ(sync_file_text(right / "c.txt"), "right");
    EXPECT_EQ(sync_file_text(left / "c.txt"), "left");
    EXPECT_FALSE(fs::exists(left / "r.txt"));
    // One Undo takes the run's copies back.
    ASSERT_FALSE(h.read(view).hub->transfers->history().empty());
    EXPECT_EQ(h.read(view).hub->transfers->history().back().copies.size(), 3u);
    EXPECT_EQ(running_file_operations().load(), 0u);

    // The other way, the option still on: the right side's new items come
    // over, the copy made a moment ago among them, and the conflict's right
    // version takes the next free number beside it.
    click("sync-compare");
    click("sync-mode-1");
    EXPECT_EQ(label("sync-apply"), "Sync (3)"); // r.txt, "c (2).txt" and the conflict
    click("sync-apply");
    EXPECT_EQ(label("sync-notice"), "3 items copied. Compare again to check the result.");
    EXPECT_EQ(sync_file_text(left / "r.txt"), "r");
    EXPECT_EQ(sync_file_text(left / "c.txt"), "left");
    EXPECT_EQ(sync_file_text(left / "c (2).txt"), "left");
    EXPECT_EQ(sync_file_text(left / "c (3).txt"), "right");
    EXPECT_EQ(sync_file_text(right / "c.txt"), "right");
    const std::vector<std::string> rows = h.row_names(view);
    EXPECT_NE(std::ranges::find(rows, "r.txt"), rows.end()) << "the pane reloaded";
}

TEST_F(CompareSyncTest, ABlankOrChangedRightFolderStartsNothing) {
    temp.write_file("home/L/a.txt", "a");
    temp.make_folder("home/R/sub");
    auto view = open_at_left();
    compare(view, " \t ");
    EXPECT_FALSE(tool(view)->busy);
    EXPECT_EQ(tool(view)->generation, 0u);
    EXPECT_EQ(label("sync-notice"), "Enter the folder path to compare.");

    compare(view, right.string());
    EXPECT_EQ(label("sync-apply"), "Sync (1)");
    type_right(view, (right / "sub").string());
    EXPECT_EQ(label("sync-apply"), "Sync (0)") << "the rows stay, the count does not";
    EXPECT_TRUE(shown("sync-rows"));
    click("sync-apply");
    EXPECT_TRUE(tool(view)->comparison) << "the button is off";
    // A script can still ask for the sync.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { start_folder_sync(v, cx); });
    EXPECT_EQ(label("sync-notice"), "The right folder changed. Compare again.");
    EXPECT_FALSE(tool(view)->comparison);
    EXPECT_FALSE(fs::exists(right / "a.txt"));
    EXPECT_FALSE(fs::exists(right / "sub/a.txt"));
}

TEST_F(CompareSyncTest, WorkRunningIgnoresControlsAndLateResultsAreDropped) {
    temp.write_file("home/L/a.txt", "a");
    temp.write_file("home/R/c.txt", "right");
    temp.write_file("home/L/c.txt", "left");
    auto view = open_at_left();
    type_right(view, right.string());
    kelv::App& app = h.t.app();
    // Two presses before the comparison has run: one request.
    view.update(app, [](ExplorerView& v, ExplorerView::Cx& cx) {
        start_folder_compare(v, cx);
        start_folder_compare(v, cx);
    });
    EXPECT_TRUE(tool(view)->busy);
    EXPECT_EQ(tool(view)->generation, 1u);
    click("sync-mode-1"); // drawn before the compare started; ignored while it runs
    EXPECT_FALSE(tool(view)->busy);
    EXPECT_EQ(tool(view)->direction, Direction::LeftToRight);
    ASSERT_TRUE(tool(view)->comparison);

    // Closed while comparing, then opened again: the new opening stays idle.
    view.update(app, [](ExplorerView& v, ExplorerView::Cx& cx) {
        start_folder_compare(v, cx);
        close_sheet(v, cx);
        vorna::ui::open_sheet(v, sheet::CompareSync{}, cx);
    });
    h.t.run_until_parked();
    ASSERT_TRUE(tool(view));
    EXPECT_EQ(tool(view)->token, 2u);
    EXPECT_FALSE(tool(view)->busy);
    EXPECT_FALSE(tool(view)->comparison);
    EXPECT_FALSE(tool(view)->message);

    // Closed while syncing: the copy is made, the sheet stays closed and the pane reloads.
    compare(view, right.string());
    view.update(app, [](ExplorerView& v, ExplorerView::Cx& cx) {
        start_folder_sync(v, cx);
        close_sheet(v, cx);
    });
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(sync_file_text(right / "a.txt"), "a");
    EXPECT_EQ(running_file_operations().load(), 0u);
}

TEST_F(CompareSyncTest, TheListShowsAtMost400DifferencesAndCountsTheRest) {
    temp.write_file("home/R/" + core::new_work_folder_name() + "/half", "staged");
    temp.write_file("home/L/same.txt", "same");
    temp.write_file("home/R/same.txt", "same");
    auto view = open_at_left();
    compare(view, right.string());
    EXPECT_EQ(label("sync-result-note"), "The two folders have the same contents.");
    EXPECT_EQ(label("sync-differences"), "0 differences");
    EXPECT_EQ(label("sync-excluded"), "1 work folder excluded");

    for (int i = 0; i < 400; ++i)
        temp.write_file("home/L/f" + std::to_string(1000 + i), "");
    click("sync-compare");
    EXPECT_TRUE(shown("sync-rows"));
    EXPECT_FALSE(shown("sync-rows-more"));
    EXPECT_EQ(label("sync-apply"), "Sync (400)");

    temp.write_file("home/L/f2000", "");
    click("sync-compare");
    EXPECT_EQ(label("sync-differences"), "401 differences");
    EXPECT_EQ(label("sync-rows-more"), "and 1 more");
}

TEST_F(CompareSyncTest, AConflictOfLinksIsNeverCopiedAndOffersNoCopies) {
    fs::create_symlink("a", left / "link");
    fs::create_symlink("b", right / "link");
    auto view = open_at_left();
    compare(view, right.string());
    EXPECT_EQ(label("sync-differences"), "1 difference");
    EXPECT_FALSE(shown("sync-copy-conflicts"));
    EXPECT_EQ(label("sync-apply"), "Sync (0)");
}

TEST_F(CompareSyncTest, ASyncThatStopsPartWayKeepsItsCopiesSaysWhyAndReloadsThePane) {
    auto disk = std::make_shared<std::pair<SyncCopyHookOs, std::optional<core::DiskFileSystem>>>();
    disk->second.emplace(disk->first);
    h.services.fs = std::shared_ptr<const core::LocalFileSystem>(disk, &*disk->second);
    temp.write_file("home/R/a.txt", "a");
    temp.write_file("home/R/b.txt", "b");
    auto view = open_at_left();
    compare(view, right.string());
    click("sync-mode-1");
    // Someone puts a b.txt on the left while a.txt is being copied.
    disk->first.before_copy = [&] { temp.write_file("home/L/b.txt", "someone else"); };
    click("sync-apply");
    EXPECT_TRUE(label("sync-notice").starts_with("Stopped after copying 1 item. The copied item remains.\n"))
        << label("sync-notice");
    EXPECT_EQ(sync_file_text(left / "a.txt"), "a");
    EXPECT_EQ(sync_file_text(left / "b.txt"), "someone else");
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"a.txt", "b.txt"})) << "the pane reloaded";
    EXPECT_EQ(h.read(view).hub->transfers->history().back().copies.size(), 1u);
}

} // namespace
} // namespace vorna::ui
