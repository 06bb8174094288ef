// The storage view on the kelv test platform over real folders: its
// measurement (replaced, repeated, cut at 200 items, failing, dropped with
// its view) and, inside a real explorer window, the Storage button, the
// pieces it draws and what its clicks open.
#include "ui/storage/storage_view.h"

#include <gtest/gtest.h>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

std::vector<std::string> names_of(const std::optional<std::vector<core::StorageEntry>>& entries) {
    std::vector<std::string> names;
    if (entries) {
        for (const core::StorageEntry& entry : *entries)
            names.push_back(entry.name);
    }
    return names;
}

class StorageViewTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path table = temp.write_file("mounts", "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n");
    kelv::TestApp t;

    kelv::Entity<StorageView> make_view() {
        return t.app().new_entity<StorageView>([&](StorageView::Cx&) {
            StorageView view = StorageView::make(testing::real_file_system());
            view.mount_table = table.string();
            view.inputs.language = core::UiLanguage::English;
            return view;
        });
    }
    void start(const kelv::Entity<StorageView>& view, const std::filesystem::path& folder) {
        view.update(t.app(), [&](StorageView& v, StorageView::Cx& cx) { v.start_scan(folder.string(), cx); });
    }
    std::shared_ptr<std::atomic<bool>> flag(const kelv::Entity<StorageView>& view) {
        return view.read(t.app()).scan.cancel_flag();
    }
};

TEST_F(StorageViewTest, ANewScanStopsTheOneItReplacesAndOnlyItsResultIsShown) {
    temp.write_file("a/only-in-a.txt", "a");
    temp.write_file("b/only-in-b.txt", "b");
    const kelv::Entity<StorageView> view = make_view();
    start(view, temp / "a");
    const auto first = flag(view);
    start(view, temp / "b");
    EXPECT_TRUE(first->load()) << "the replaced scan was told to stop";
    EXPECT_FALSE(flag(view)->load());
    t.run_until_parked();
    EXPECT_EQ(names_of(view.read(t.app()).entries), std::vector<std::string>{"only-in-b.txt"});
    EXPECT_EQ(view.read(t.app()).volumes.size(), 1u) << "the root of the mount-table fixture";

    // A result of another folder that still arrives is dropped.
    view.update(t.app(), [&](StorageView& v, StorageView::Cx& cx) {
        v.apply_scan({.folder = (temp / "a").string(), .breakdown = std::vector<core::StorageEntry>{}}, cx);
    });
    EXPECT_EQ(names_of(view.read(t.app()).entries), std::vector<std::string>{"only-in-b.txt"});

    // The same folder again: the first is stopped, the second shown.
    start(view, temp / "b");
    const auto again = flag(view);
    start(view, temp / "b");
    EXPECT_TRUE(again->load());
    EXPECT_FALSE(view.read(t.app()).entries.has_value()) << "nothing shown while measuring";
    t.run_until_parked();
    EXPECT_EQ(names_of(view.read(t.app()).entries), std::vector<std::string>{"only-in-b.txt"});
}

TEST_F(StorageViewTest, AFolderOfManyChildrenShowsTwoHundredRows) {
    for (int i = 0; i < 201; ++i)
        temp.write_file("many/f" + std::to_string(i), "x");
    const kelv::Entity<StorageView> view = make_view();
    const kelv::WindowId window = t.open_view({800, 600}, view);
    start(view, temp / "many");
    t.run_until_parked();
    EXPECT_EQ(view.read(t.app()).entries->size(), 200u);
    // Rows are built as they come into view: the last one at the end of the list.
    view.update(t.app(), [](StorageView& v, StorageView::Cx& cx) {
        v.list.scroll_to_item(200);
        cx.notify();
    });
    t.run_until_parked();
    EXPECT_TRUE(t.bounds_of(window, "storage:199"));
    EXPECT_FALSE(t.bounds_of(window, "storage:200"));
}

TEST_F(StorageViewTest, AFolderThatCannotBeListedShowsWhyAndNoEntries) {
    const kelv::Entity<StorageView> view = make_view();
    const kelv::WindowId window = t.open_view({800, 600}, view);
    start(view, temp / "missing");
    t.run_until_parked();
    const StorageView& shown = view.read(t.app());
    ASSERT_TRUE(shown.error);
    EXPECT_TRUE(shown.error->starts_with("The folder could not be read. (")) << *shown.error;
    EXPECT_FALSE(shown.entries.has_value());
    EXPECT_EQ(shown.volumes.size(), 1u) << "the volumes are still shown";
    EXPECT_TRUE(t.bounds_of(window, "storage-error"));
}

TEST_F(StorageViewTest, TheScanStopsWithItsView) {
    for (int i = 0; i < 3; ++i)
        temp.write_file("tree/d" + std::to_string(i) + "/f", "x");
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        const kelv::Entity<StorageView> view = make_view();
        start(view, temp / "tree");
        cancel = flag(view);
        EXPECT_FALSE(cancel->load());
    }
    t.run_until_parked();
    EXPECT_TRUE(cancel->load()) << "a closed window's scan is told to stop";

    // A walk that sees the flag stops at once and says it was cancelled.
    const StorageScanResult result =
        storage_scan_job(*testing::real_file_system(),
                         {.folder = (temp / "tree").string(), .cancel = cancel, .mount_table = table.string()});
    EXPECT_TRUE(result.cancelled);
    ASSERT_TRUE(result.breakdown);
    EXPECT_TRUE(result.breakdown->empty());
}

// ---- inside the explorer window

class StorageInWindowTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path table = temp.write_file("mounts", "/dev/sda1 / ext4 rw 0 0\n");
    ExplorerHarness h{temp / "data"};

    kelv::Entity<ExplorerView> open(const std::filesystem::path& folder) {
        auto view = h.open(folder.string());
        // Tall enough for the item list under the block map.
        h.t.platform_window(h.last_window).simulate_resize({1000, 1000});
        h.t.run_until_parked();
        h.read(view).storage.update(h.t.app(),
                                    [&](StorageView& s, StorageView::Cx&) { s.mount_table = table.string(); });
        return view;
    }
    const StorageView& storage(const kelv::Entity<ExplorerView>& view) { return h.read(view).storage.read(h.t.app()); }
    bool shows(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) {
        h.t.click_id(h.last_window, id);
        h.t.run_until_parked();
    }
};

TEST_F(StorageInWindowTest, TheStorageButtonShowsTheViewWhoseFolderBlocksOpenTheFolder) {
    temp.write_file("work/photos/a.png", std::string(40'000, 'p'));
    temp.write_file("work/clip.mp4", std::string(20'000, 'v'));
    temp.write_file("work/empty.txt", "");
    auto view = open(temp / "work");
    EXPECT_FALSE(shows("storage-view"));

    click("cmd:storage");
    EXPECT_TRUE(h.read(view).storage_view);
    ASSERT_TRUE(shows("storage-view"));
    EXPECT_EQ(names_of(storage(view).entries), (std::vector<std::string>{"photos", "clip.mp4", "empty.txt"}));
    EXPECT_EQ(storage(view).volumes.size(), 1u);
    for (std::string_view id : {"storage:0", "storage:1", "storage:2", "treemap:0", "treemap:1", "storage-kinds",
                                "storage-legend", "storage-volumes"}) {
        EXPECT_TRUE(shows(id)) << id;
    }
    EXPECT_FALSE(shows("treemap:2")) << "an empty file takes no block";

    for (std::string_view row : {"storage:0", "storage:2"}) {
        const std::optional<kelv::Bounds> bounds = h.t.bounds_of(h.last_window, row);
        ASSERT_TRUE(bounds);
        EXPECT_LT(bounds->bottom(), 900.f) << row << " is on screen, so clicks reach it";
    }
    click("treemap:1");
    EXPECT_EQ(h.location(view), (temp / "work").string()) << "a file's block opens nothing";
    click("storage:2");
    EXPECT_EQ(h.location(view), (temp / "work").string()) << "nor does a file's row";
    click("treemap:0");
    EXPECT_EQ(h.location(view), (temp / "work/photos").string());
    EXPECT_EQ(storage(view).folder, (temp / "work/photos").string()) << "the opened folder is measured";
    EXPECT_EQ(names_of(storage(view).entries), std::vector<std::string>{"a.png"});

    h.dispatch(view, core::ScreenCommand::Navigate{core::Location{core::Location::Folder{(temp / "work").string()}}});
    click("storage:0");
    EXPECT_EQ(h.location(view), (temp / "work/photos").string()) << "a folder's row opens it too";

    // Leaving the view stops its scan and brings the listing back.
    const auto cancel = storage(view).scan.cancel_flag();
    click("cmd:storage");
    EXPECT_FALSE(h.read(view).storage_view);
    EXPECT_FALSE(shows("storage-view"));
    EXPECT_TRUE(cancel->load());
    EXPECT_FALSE(storage(view).folder.has_value());
}

TEST_F(StorageInWindowTest, ItsButtonsOpenTheCleanupAndSyncSheets) {
    temp.write_file("work/a.txt", "a");
    auto view = open(temp / "work");
    click("cmd:storage");
    click("storage-cleanup");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Cleanup>());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    click("storage-sync");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::CompareSync>());
}

} // namespace
} // namespace vorna::ui
