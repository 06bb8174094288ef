// The File Shelf on the kelv test platform over real folders: two windows
// adding to one shelf.json, and the sheet's copy taking the checked items in
// shelf order into the focused pane's folder.
#include <gtest/gtest.h>

#include "core/stores/shelf.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;

class FileShelfTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) temp.write_file(std::string("here/") + name, name);
        temp.make_folder("there");
    }
    std::string at(const std::string& name) const { return (temp / "here" / name).string(); }
    void select_only(ExplorerHarness& h, const kelv::Entity<ExplorerView>& view, const std::string& name) {
        const std::vector<std::string> names = h.row_names(view);
        const auto index = static_cast<std::size_t>(std::ranges::find(names, name) - names.begin());
        h.dispatch(view, {core::ScreenCommand::SelectRow{.index = index}});
    }
    void click(ExplorerHarness& h, const std::string& id) {
        const auto bounds = h.t.bounds_of(h.last_window, id);
        ASSERT_TRUE(bounds) << id;
        h.t.click(h.last_window, bounds->center());
        h.t.run_until_parked();
    }
};

TEST_F(FileShelfTest, TwoWindowsAddingToTheShelfKeepEachOthersItems) {
    ExplorerHarness h(temp / "data");
    ExplorerHarness g(temp / "data");
    auto first = h.open((temp / "here").string());
    auto second = g.open((temp / "here").string()); // loaded the shelf while it was empty
    select_only(h, first, "one.txt");
    h.update(first, [](ExplorerView& v, ExplorerView::Cx& cx) { add_to_shelf(v, cx); });
    select_only(g, second, "two.txt");
    g.update(second, [](ExplorerView& v, ExplorerView::Cx& cx) { add_to_shelf(v, cx); });
    const std::vector<std::string> both{at("one.txt"), at("two.txt")};
    EXPECT_EQ(core::load_shelf(temp / "data" / "explorer" / "shelf.json"), both);
    EXPECT_EQ(g.read(second).shelf_files, both) << "the window keeps what was written";
    // The notices' timers hold their views until their time runs out.
    h.t.advance_clock(std::chrono::seconds(5));
    g.t.advance_clock(std::chrono::seconds(5));
}

TEST_F(FileShelfTest, TheSheetCopiesTheCheckedItemsInShelfOrderAndRemovesOthers) {
    ExplorerHarness h(temp / "data");
    auto view = h.open((temp / "here").string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) {
        change_shelf(v, [&](std::vector<std::string>& files) {
            files = {at("three.txt"), at("one.txt"), at("two.txt")};
        });
    });
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{(temp / "there").string()}}}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { show_file_shelf(v, cx); });
    ASSERT_TRUE(h.t.bounds_of(h.last_window, "shelf-list"));
    // Checked against shelf order: the transfer still goes in shelf order.
    click(h, "shelf-row:1");
    click(h, "shelf-row:0");
    click(h, "shelf-copy");
    EXPECT_FALSE(h.read(view).sheet) << "copying closes the sheet";
    // Rows are numbered as they are queued (the finished ones are listed newest first).
    std::vector<core::TransferRow> rows = h.read(view).hub->transfers->snapshot().rows;
    std::ranges::sort(rows, {}, &core::TransferRow::id);
    std::vector<std::string> sources;
    for (const core::TransferRow& row : rows) sources.push_back(row.source);
    EXPECT_EQ(sources, (std::vector<std::string>{at("three.txt"), at("one.txt")}));
    EXPECT_TRUE(std::filesystem::exists(temp / "there" / "three.txt"));
    EXPECT_TRUE(std::filesystem::exists(temp / "there" / "one.txt"));
    EXPECT_FALSE(std::filesystem::exists(temp / "there" / "two.txt")) << "only the checked items";
    EXPECT_EQ(h.read(view).shelf_files.size(), 3u) << "a copy leaves the shelf as it was";

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { show_file_shelf(v, cx); });
    EXPECT_TRUE(h.read(view).shelf->shelf_selection.empty()) << "every opening starts unchecked";
    click(h, "shelf-row:2");
    click(h, "shelf-remove");
    EXPECT_EQ(core::load_shelf(temp / "data" / "explorer" / "shelf.json"),
              (std::vector<std::string>{at("three.txt"), at("one.txt")}));
    EXPECT_TRUE(h.read(view).sheet) << "removing keeps the sheet open";
}

} // namespace
} // namespace vorna::ui
