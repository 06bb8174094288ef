// What the sheets' own controls do, clicked through the real dispatch path.
#include <gtest/gtest.h>

#include "core/stores/tag_store.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/tag_actions.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/tags_sheet.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class SheetActionsTest : public ::testing::Test {
  protected:
    TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};

    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    void open(const kelv::Entity<ExplorerView>& view, Sheet sheet) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, std::move(sheet), cx); });
    }
};

TEST_F(SheetActionsTest, BatchRenameNumberingIsOffWheneverASheetOpens) {
    const std::string a = temp.write_file("place/a.txt", "a").string();
    const std::string b = temp.write_file("place/b.txt", "b").string();
    auto view = h.open((temp / "place").string());
    const Sheet batch{sheet::Rename{{a, b}}};
    open(view, batch);
    click("rename-number");
    EXPECT_TRUE(h.read(view).sheets->rename_numbering);
    open(view, batch);
    EXPECT_FALSE(h.read(view).sheets->rename_numbering) << "opened again over itself";
    click("rename-number");
    open(view, Sheet{sheet::NewFolder{}});
    EXPECT_FALSE(h.read(view).sheets->rename_numbering) << "another sheet";
}

TEST_F(SheetActionsTest, TagsDoneWithOnlyBlanksTypedClosesWithoutTagging) {
    const std::string a = temp.write_file("place/a.txt", "a").string();
    auto view = h.open((temp / "place").string());
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = 0}});
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_tag_editor(v, cx); });
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::Tags>());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.sheets->sheet_inputs[0]->set_text("  \n\t "); });
    click("tags-done");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(core::TagStore::open(temp / "data/explorer/tags.json").tags_of(a), std::vector<std::string>{});
}

TEST_F(SheetActionsTest, EditTagsWithNothingSelectedOpensNoSheet) {
    temp.write_file("place/a.txt", "a");
    auto view = h.open((temp / "place").string());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_tag_editor(v, cx); });
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(SheetActionsTest, EnterWhileAnInputMethodComposesLeavesTheSheetOpenAndAfterTheCommitConfirmsIt) {
    const auto place = temp.make_folder("place");
    auto view = h.open(place.string());
    open(view, Sheet{sheet::NewFolder{}});
    kelv::TextInputHandler* handler = h.t.platform_window(h.last_window).input_handler();
    ASSERT_NE(handler, nullptr);
    handler->replace_text_in_range(kelv::TextRange{0, input_text(h.read(view).sheets->sheet_inputs[0]).size()}, "");
    handler->replace_and_mark_text_in_range(std::nullopt, "\xed\x95\x9c", std::nullopt); // 한, composing
    h.t.run_until_parked();
    h.t.key(h.last_window, "enter");
    EXPECT_TRUE(h.read(view).sheet) << "Enter went to the composition";
    EXPECT_TRUE(std::filesystem::is_empty(place));
    handler->replace_text_in_range(std::nullopt, "\xed\x95\x9c");
    h.t.run_until_parked();
    h.t.key(h.last_window, "enter");
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_TRUE(std::filesystem::is_directory(place / "\xed\x95\x9c"));
}

} // namespace
} // namespace vorna::ui
