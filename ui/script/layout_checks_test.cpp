// The layout, pane and column checks of an "expect" step on a real window.
#include "ui/script/layout_checks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/workspace/saved_workspaces.h"
#include "test_support/temp_folder.h"
#include "ui/listing/listing_requests.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class LayoutChecks : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override {
        temp.write_file("root/a.txt", "a");
        open();
    }
};

TEST_F(LayoutChecks, PanesTheirFoldersAndTabs) {
    EXPECT_EQ(
        expect(R"("layout": "single", "panes": 1, "focused_pane": 0, "pane_folders": ["$ROOT/"], "tab_counts": [1])"),
        StepOutcome::done("layout single, panes 1, focused_pane 0, pane_folders [\"" + root + "/\"], tab_counts [1]"));
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{1}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    EXPECT_EQ(expect(R"("layout": "columns2", "panes": 2, "focused_pane": 1, "pane_folders": ["$ROOT", ""])"),
              StepOutcome::done("layout columns2, panes 2, focused_pane 1, pane_folders [\"" + root + "\", \"\"]"))
        << "a pane in the Trash shows no folder";
    EXPECT_EQ(expect(R"("layout": "rows2")"), StepOutcome::failed("배치 columns2 != rows2"));
    EXPECT_EQ(expect(R"("panes": 3)"), StepOutcome::failed("칸 2개 != 3개"));
    EXPECT_EQ(expect(R"("focused_pane": 0)"), StepOutcome::failed("초점 칸 Some(1) != 0"));
    EXPECT_EQ(expect(R"("pane_folders": ["$ROOT"])"),
              StepOutcome::failed("칸 폴더 [\"" + root + "\", \"\"] != [\"" + root + "\"]"));
    EXPECT_EQ(expect(R"("tab_counts": [1, "1"])"), StepOutcome::failed("칸별 탭 수 [1, 1] != [1]"))
        << "elements that are no counts are skipped";
}

TEST_F(LayoutChecks, SavedWorkspacesInStoredOrderAndTheSharedView) {
    const core::ExplorerWorkspace arrangement =
        core::ExplorerWorkspace::make(core::Location{core::Location::Folder{root}});
    const auto saved =
        core::change_saved_workspaces(core::saved_workspaces_path(temp / "data"), [&](core::SavedWorkspaces& store) {
            store.add("one", arrangement);
            store.add("two", arrangement);
        });
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(expect(R"("saved_workspaces": ["one", "two"], "shared_view": false)"),
              StepOutcome::done("saved_workspaces [\"one\", \"two\"], shared_view false"));
    EXPECT_EQ(expect(R"("saved_workspaces": ["two", "one"])"),
              StepOutcome::failed("저장한 작업공간 [\"one\", \"two\"] != [\"two\", \"one\"]"));
    h.dispatch(view, {core::ScreenCommand::ToggleSharedView{}});
    EXPECT_EQ(expect(R"("shared_view": false)"), StepOutcome::failed("공통 보기 true != false"));
}

TEST_F(LayoutChecks, ViewModeColumnsAndWidths) {
    EXPECT_EQ(expect(R"("view_mode": "details", "columns": ["name", "modified", "kind", "size"])"),
              StepOutcome::done(R"(view_mode details, columns ["name", "modified", "kind", "size"])"));
    h.dispatch(view, {core::ScreenCommand::ToggleColumn{core::ListColumn::lastUsed}});
    EXPECT_EQ(expect(R"("columns": ["name", "modified", "kind", "size"])"),
              StepOutcome::failed(
                  R"(열 ["name", "modified", "kind", "size", "lastUsed"] != ["name", "modified", "kind", "size"])"));

    h.dispatch(view, {core::ScreenCommand::SetColumnWidth{.width = 150, .column = core::ListColumn::size}});
    EXPECT_EQ(expect(R"("column": "size", "width": 150.4, "shown_width": 151.4)"),
              StepOutcome::done("column size width 150.4, column size shown_width 151.4"));
    EXPECT_EQ(expect(R"("column": "size", "width": 151)"), StepOutcome::failed("size 열 너비 150 != 151"));
    EXPECT_EQ(expect(R"("column": "bogus", "shown_width": 1)"), StepOutcome::failed("모르는 열 bogus"));
    EXPECT_EQ(expect(R"("column": "bogus")"), StepOutcome::failed("확인할 조건이 없습니다"));

    h.dispatch(view, {core::ScreenCommand::SetViewMode{core::ViewMode::icons}});
    EXPECT_EQ(expect(R"("view_mode": "details")"), StepOutcome::failed("보기 방식 icons != details"));
    EXPECT_EQ(expect(R"("column": "size", "width": 150, "shown_width": 150)"),
              StepOutcome::failed("size 열이 그려진 너비 0 != 150"))
        << "no details list is drawn in the icons mode";
}

TEST_F(LayoutChecks, TheDetailsListsSidewaysScrolling) {
    for (core::ListColumn column : {core::ListColumn::modified, core::ListColumn::kind, core::ListColumn::size}) {
        h.dispatch(view, {core::ScreenCommand::ToggleColumn{column}});
    }
    EXPECT_EQ(expect(R"("h_scroll": false, "h_at_end": false, "h_offset": 0)"),
              StepOutcome::done("h_offset 0, h_at_end false, h_scroll false"))
        << "a list that fits its pane";
    h.dispatch(view, {core::ScreenCommand::SetColumnWidth{.width = 2000, .column = core::ListColumn::name}});
    float largest = 0;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        kelv::ScrollHandle table = focused_pane_listing(v).table_scroll; // shares the table's state
        largest = table.max_offset().x;
        table.set_offset({largest, 0});
        cx.notify();
    });
    ASSERT_GT(largest, 1000.f);
    const std::string offset = fmt::format("{}", static_cast<double>(largest));
    EXPECT_EQ(expect(R"("h_scroll": true, "h_at_end": true, "h_offset_min": 1000, "h_offset": )" + offset),
              StepOutcome::done("h_offset " + offset + ", h_at_end true, h_offset_min 1000, h_scroll true"));
    EXPECT_EQ(expect(R"("h_offset_min": 5000)"), StepOutcome::failed("가로 스크롤 위치 " + offset + " < 5000"));
    EXPECT_EQ(expect(R"("h_offset": 0.5)"), StepOutcome::failed("가로 스크롤 위치 " + offset + " != 0.5"));
}

} // namespace
} // namespace vorna::ui
