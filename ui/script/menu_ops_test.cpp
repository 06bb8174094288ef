// The command, menu and sheet ops on a real explorer view over real
// folders: their argument failures, the context commands and their targets,
// picking menu entries by label and answering sheets.
#include "ui/script/menu_ops.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "ui/menus/open_menus.h"
#include "ui/script/view_ops.h"
#include "ui/script/view_step_testing.h"
#include "ui/sheets/new_folder_sheet.h"

namespace vorna::ui {
namespace {

class MenuOps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
    std::size_t tab_count() { return read().screen.workspace.panes[read().screen.workspace.active_pane].tabs.size(); }
};

TEST_F(MenuOps, MissingMistypedAndUnknownArgumentsFailWithTheirTexts) {
    const struct {
        std::string_view step;
        std::string_view message;
    } cases[] = {
        {R"({"op": "command"})", "command가 없습니다"},
        {R"({"op": "command", "command": 3})", "command가 없습니다"},
        {R"({"op": "command", "command": "Copy"})", "모르는 명령 Copy"},
        {R"({"op": "command", "command": "paste_into_folder", "target": "background"})",
         "모르는 명령 paste_into_folder"},
        {R"({"op": "app_menu"})", "id가 없습니다"},
        {R"({"op": "app_menu", "id": "NewTab"})", "모르는 메뉴 명령 NewTab"},
        {R"({"op": "open_menu"})", "모르는 메뉴 "},
        {R"({"op": "open_menu", "target": "tab"})", "모르는 메뉴 tab"},
        {R"({"op": "pick_menu", "label": "Open"})", "열린 메뉴가 없습니다"},
        {R"({"op": "sheet_key"})", "key가 없습니다"},
        {R"({"op": "sheet_key", "key": 13})", "key가 없습니다"},
        {R"({"op": "sheet_click", "count": 2})", "name이 없습니다"},
        {R"({"op": "sheet_click", "name": "a.txt"})", "압축 시트가 열려 있지 않습니다"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.step), StepOutcome::failed(std::string(c.message))) << c.step;
    EXPECT_EQ(tab_count(), 1u);
    EXPECT_FALSE(read().menus->context_menu);
    EXPECT_EQ(run(R"({"op": "sheet_key", "key": "down"})"), StepOutcome::done("down"));
}

TEST_F(MenuOps, ContextCommandsActOnTheSelectionTheFolderOrATab) {
    temp.write_file("root/a/x.txt", "x");
    temp.make_folder("root/b");
    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/a"})").ok());
    ASSERT_EQ(run(R"({"op": "select", "name": "x.txt"})"), StepOutcome::done("x.txt"));
    EXPECT_EQ(run(R"({"op": "command", "command": "copy"})"), StepOutcome::done("copy"));
    ASSERT_TRUE(run(R"({"op": "navigate", "path": "$ROOT/b"})").ok());
    EXPECT_EQ(run(R"({"op": "command", "command": "paste", "target": "background"})"), StepOutcome::done("paste"));
    EXPECT_TRUE(std::filesystem::exists(temp / "root/b/x.txt"));
    EXPECT_TRUE(std::filesystem::exists(temp / "root/a/x.txt"));

    EXPECT_EQ(run(R"({"op": "command", "command": "new_markdown"})"), StepOutcome::done("new_markdown"));
    bool markdown = false;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "root/b")) {
        markdown = markdown || entry.path().extension() == ".md";
    }
    EXPECT_TRUE(markdown) << "a new Markdown document in the focused folder";

    EXPECT_EQ(run(R"({"op": "app_menu", "id": "newTab"})"), StepOutcome::done("newTab"));
    EXPECT_EQ(run(R"({"op": "app_menu", "id": "newTab"})"), StepOutcome::done("newTab"));
    EXPECT_EQ(tab_count(), 3u);
    EXPECT_EQ(run(R"({"op": "app_menu", "id": "globalSearch"})"), StepOutcome::done("globalSearch"));
    EXPECT_EQ(run(R"({"op": "command", "command": "close_tab", "target": "tab", "index": 0})"),
              StepOutcome::done("close_tab"));
    EXPECT_EQ(tab_count(), 2u);
    EXPECT_EQ(run(R"({"op": "command", "command": "close_tab", "target": "tab", "index": 7})"),
              StepOutcome::done("close_tab"))
        << "a tab that is not there is the command's own business";
    EXPECT_EQ(tab_count(), 2u);
    EXPECT_EQ(run(R"({"op": "command", "command": "close_tab", "target": "tab"})"), StepOutcome::done("close_tab"));
    EXPECT_EQ(tab_count(), 1u);
}

TEST_F(MenuOps, PickMenuActivatesTheFirstEnabledEntryOfTheLabelAndTheSheetIsAnswered) {
    EXPECT_EQ(run(R"({"op": "open_menu", "target": "background"})"), StepOutcome::done("background"));
    ASSERT_TRUE(read().menus->context_menu);
    EXPECT_EQ(run(R"({"op": "close_menu"})"), StepOutcome::done());
    EXPECT_FALSE(read().menus->context_menu);
    EXPECT_EQ(run(R"({"op": "close_menu"})"), StepOutcome::done()) << "no menu is open";

    // A folder's menu offers Paste Items, off while nothing was copied.
    temp.make_folder("root/box");
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    ASSERT_TRUE(run(R"({"op": "select", "name": "box"})").ok());
    ASSERT_EQ(run(R"({"op": "open_menu", "target": "items"})"), StepOutcome::done("items"));
    ASSERT_TRUE(read().menus->context_menu);
    std::optional<std::string> disabled;
    for (const core::ContextMenuItem& item : read().menus->context_menu->items) {
        if (item.label.kind == core::MenuLabel::Item && !item.enabled) disabled = item.label.text;
    }
    ASSERT_TRUE(disabled) << "Paste Items is off";
    const std::string pick_disabled = R"({"op": "pick_menu", "label": ")" + *disabled + "\"}";
    EXPECT_EQ(run(pick_disabled), StepOutcome::failed("메뉴에 켜진 " + *disabled + " 항목이 없습니다"));
    EXPECT_EQ(run(R"({"op": "pick_menu", "label": "No Such Entry"})"),
              StepOutcome::failed("메뉴에 켜진 No Such Entry 항목이 없습니다"));
    EXPECT_TRUE(read().menus->context_menu) << "a failed pick leaves the menu open";

    ASSERT_EQ(run(R"({"op": "open_menu", "target": "background"})"), StepOutcome::done("background"));
    EXPECT_EQ(run(R"({"op": "pick_menu", "label": "New Folder"})"), StepOutcome::done("New Folder"));
    EXPECT_FALSE(read().menus->context_menu);
    ASSERT_TRUE(read().sheet && read().sheet->is<sheet::NewFolder>());
    EXPECT_EQ(run(R"({"op": "close_dialog"})"), StepOutcome::done());
    EXPECT_FALSE(read().sheet);

    ASSERT_EQ(run(R"({"op": "open_menu", "target": "background"})"), StepOutcome::done("background"));
    ASSERT_EQ(run(R"({"op": "pick_menu", "label": "New Folder"})"), StepOutcome::done("New Folder"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { ASSERT_TRUE(set_name_dialog_text(v, "made", cx)); });
    EXPECT_EQ(run(R"({"op": "confirm"})"), StepOutcome::done());
    EXPECT_TRUE(std::filesystem::is_directory(temp / "root/made"));
    EXPECT_EQ(run(R"({"op": "confirm"})"), StepOutcome::done()) << "no sheet is open";
}

TEST_F(MenuOps, TheSidebarMenuOpensOnlyInAFolder) {
    EXPECT_EQ(run(R"({"op": "open_menu", "target": "sidebar"})"), StepOutcome::done("sidebar"));
    EXPECT_EQ(read().menus->context_menu->target, ContextMenuTarget::sidebar_place(root));
    for (std::string_view target : {"layout", "columns", "new_item", "items"}) {
        EXPECT_EQ(run(R"({"op": "open_menu", "target": ")" + std::string(target) + "\"}"),
                  StepOutcome::done(std::string(target)));
    }
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    EXPECT_EQ(run(R"({"op": "open_menu", "target": "sidebar"})"),
              StepOutcome::failed("사이드바 메뉴는 폴더 안에서만 엽니다"));
}

} // namespace
} // namespace vorna::ui
