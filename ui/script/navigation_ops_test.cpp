// The navigation, selection, pane and view ops on a real explorer view over
// real folders: their argument failures, and what each changes.
#include "ui/script/navigation_ops.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/workspace/saved_workspaces.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/place_labels.h"
#include "ui/listing/listing_requests.h"
#include "ui/script/view_step_testing.h"

namespace vorna::ui {
namespace {

class NavigationOps : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
    std::vector<std::string> selected() { return read().screen.active_tab_snapshot(); }
};

TEST_F(NavigationOps, MissingMistypedAndUnknownArgumentsFailWithTheirTextsAndChangeNothing) {
    const struct {
        std::string_view step;
        std::string_view message;
    } cases[] = {
        {R"({"op": "navigate"})", "path가 없습니다"},
        {R"({"op": "navigate", "path": 5})", "path가 없습니다"},
        {R"({"op": "navigate", "path": ""})", "path가 없습니다"},
        {R"({"op": "select"})", "name이 없습니다"},
        {R"({"op": "select", "name": ["x"]})", "name이 없습니다"},
        {R"({"op": "select", "name": "missing"})", "목록에 missing이(가) 없습니다"},
        {R"({"op": "double_click", "name": 1})", "name이 없습니다"},
        {R"({"op": "double_click", "name": "missing"})", "목록에 missing이(가) 없습니다"},
        {R"({"op": "focus_pane", "pane": 1})", "칸 1이(가) 없습니다(칸 1개)"},
        {R"({"op": "layout"})", "layout이 없습니다"},
        {R"({"op": "layout", "layout": 2})", "layout이 없습니다"},
        {R"({"op": "layout", "layout": "Columns2"})", "모르는 배치 Columns2"},
        {R"({"op": "set_mode"})", "mode가 없습니다"},
        {R"({"op": "set_mode", "mode": "Icons"})", "모르는 보기 방식 Icons"},
        {R"({"op": "set_mode", "mode": "tiles"})", "모르는 보기 방식 tiles"},
        {R"({"op": "toggle_column", "column": true})", "column이 없습니다"},
        {R"({"op": "toggle_column", "column": "name"})", "모르는 열 name"},
        {R"({"op": "drag_column", "dx": 5})", "column이 없습니다"},
        {R"({"op": "drag_column", "column": "width", "dx": 5})", "모르는 열 width"},
        {R"({"op": "drag_column", "column": "size"})", "dx가 없습니다"},
        {R"({"op": "drag_column", "column": "size", "dx": "5"})", "dx가 없습니다"},
        {R"({"op": "scroll_bar", "drag": "5"})", "drag 또는 click이 없습니다"},
        {R"({"op": "lang"})", "lang은 ko, en, ja, es, fr, de 중 하나여야 합니다: "},
        {R"({"op": "lang", "lang": "KO"})", "lang은 ko, en, ja, es, fr, de 중 하나여야 합니다: KO"},
        {R"({"op": "open_workspace"})", "name이 없습니다"},
        {R"({"op": "open_workspace", "name": "w"})", "저장한 작업공간 w이(가) 없습니다"},
        {R"({"op": "remove_workspace", "name": "w"})", "저장한 작업공간 w이(가) 없습니다"},
        {R"({"op": "expect_windows"})", "count가 없습니다"},
        {R"({"op": "expect_windows", "count": 1.0})", "count가 없습니다"},
        {R"({"op": "expect_windows", "count": -1})", "count가 없습니다"},
        {R"({"op": "expect_windows", "count": 2})", "창 수 1 != 2"},
    };
    const core::ExplorerWorkspace workspace = read().screen.workspace;
    const core::ViewState view_state = read().screen.view_state;
    for (const auto& c : cases)
        EXPECT_EQ(run(c.step), StepOutcome::failed(std::string(c.message))) << c.step;
    EXPECT_EQ(read().screen.workspace, workspace);
    EXPECT_EQ(read().screen.view_state, view_state);
    EXPECT_EQ(read().language(), core::UiLanguage::English);
}

TEST_F(NavigationOps, SelectFindsTheExactNameAmongTheItemsAndDoubleClickOpensIt) {
    temp.write_file("root/a.txt", "a");
    temp.write_file("root/A.txt", "A");
    temp.write_file("root/sub/inner.txt", "i");
    EXPECT_EQ(run(R"({"op": "navigate", "path": "$ROOT/sub"})"), StepOutcome::done(root + "/sub"));
    EXPECT_EQ(h.location(view), root + "/sub");
    EXPECT_EQ(run(R"({"op": "navigate", "path": "$ROOT"})"), StepOutcome::done(root));

    EXPECT_EQ(run(R"({"op": "select", "name": "A.txt"})"), StepOutcome::done("A.txt"));
    EXPECT_EQ(selected(), std::vector<std::string>{root + "/A.txt"});
    EXPECT_EQ(run(R"({"op": "select", "name": "a.txt", "add": true})"), StepOutcome::done("a.txt"));
    EXPECT_EQ(selected().size(), 2u);
    EXPECT_EQ(run(R"({"op": "select", "name": "a.txt", "add": 1})"), StepOutcome::done("a.txt"))
        << "a flag only from a boolean";
    EXPECT_EQ(selected(), std::vector<std::string>{root + "/a.txt"});

    EXPECT_EQ(run(R"({"op": "double_click", "name": "sub"})"), StepOutcome::done("sub"));
    EXPECT_EQ(h.location(view), root + "/sub");
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{"inner.txt"});
}

TEST_F(NavigationOps, PanesLayoutModesColumnsAndHiddenItemsChangeAsTheirControlsDo) {
    EXPECT_EQ(run(R"({"op": "layout", "layout": "columns2"})"), StepOutcome::done("columns2"));
    EXPECT_EQ(read().screen.workspace.panes.size(), 2u);
    EXPECT_EQ(run(R"({"op": "focus_pane", "pane": 1})"), StepOutcome::done("1"));
    EXPECT_EQ(read().screen.workspace.active_pane, 1u);
    EXPECT_EQ(run(R"({"op": "focus_pane", "pane": -1})"), StepOutcome::done("0")) << "not a count: pane 0";
    EXPECT_EQ(read().screen.workspace.active_pane, 0u);
    EXPECT_EQ(run(R"({"op": "focus_pane", "pane": 2})"), StepOutcome::failed("칸 2이(가) 없습니다(칸 2개)"));
    EXPECT_EQ(read().screen.workspace.active_pane, 0u);
    EXPECT_EQ(run(R"({"op": "switch_pane"})"), StepOutcome::done());
    EXPECT_EQ(read().screen.workspace.active_pane, 1u);
    EXPECT_EQ(run(R"({"op": "focus_pane"})"), StepOutcome::done("0"));

    for (const ViewModeInfo& info : view_mode_table()) {
        const std::string step = R"({"op": "set_mode", "mode": ")" + std::string(info.name) + "\"}";
        EXPECT_EQ(run(step), StepOutcome::done(std::string(info.name)));
        EXPECT_EQ(read().focused_pane(false).settings.mode, info.mode) << info.name;
    }
    ASSERT_EQ(run(R"({"op": "set_mode", "mode": "details"})"), StepOutcome::done("details"));

    const auto shows_size = [&] {
        const std::vector<core::ListColumn> columns = read().focused_pane(false).visible_columns;
        return std::ranges::find(columns, core::ListColumn::size) != columns.end();
    };
    const bool size_shown = shows_size();
    EXPECT_EQ(run(R"({"op": "toggle_column", "column": "size"})"), StepOutcome::done("size"));
    EXPECT_NE(shows_size(), size_shown);

    const bool hidden_shown = read().focused_pane(false).show_hidden;
    EXPECT_EQ(run(R"({"op": "toggle_hidden"})"), StepOutcome::done());
    EXPECT_NE(read().focused_pane(false).show_hidden, hidden_shown);

    const bool shared = read().screen.view_state.shared;
    EXPECT_EQ(run(R"({"op": "toggle_shared_view"})"), StepOutcome::done());
    EXPECT_NE(read().screen.view_state.shared, shared);

    EXPECT_EQ(run(R"({"op": "expect_windows", "count": 1})"), StepOutcome::done("windows 1"));
}

TEST_F(NavigationOps, DraggingAColumnKeepsItsWidthBetweenItsMinimumAndTheLargestWidth) {
    const double minimum = core::min_column_width(core::ListColumn::size);
    EXPECT_EQ(run(R"({"op": "drag_column", "column": "size", "dx": -100000})"),
              StepOutcome::done("size " + fmt::format("{}", minimum)));
    EXPECT_EQ(read().screen.view_state.column_width(core::ListColumn::size), minimum);
    EXPECT_EQ(focused_pane_listing(read()).resized_column, no_column) << "the drag was released";
    EXPECT_EQ(run(R"({"op": "drag_column", "column": "size", "dx": 100000.5})"), StepOutcome::done("size 2400"));
    EXPECT_EQ(run(R"({"op": "drag_column", "column": "size", "dx": -400})"), StepOutcome::done("size 2000"));
    EXPECT_EQ(run(R"({"op": "drag_column", "column": "name", "dx": 100000})"), StepOutcome::done("name 2400"));
}

TEST_F(NavigationOps, TheScrollBarMovesTheWideTableAndADragWinsOverAClick) {
    temp.write_file("root/row.txt", "r");
    h.dispatch(view, {core::ScreenCommand::Refresh{}});
    ASSERT_EQ(run(R"({"op": "drag_column", "column": "name", "dx": 100000})"), StepOutcome::done("name 2400"));
    const float overflow = focused_pane_listing(read()).table_scroll.max_offset().x;
    ASSERT_GT(overflow, 0.f) << "the table is wider than the window";
    EXPECT_EQ(run(R"({"op": "scroll_bar", "click": 100000})"), StepOutcome::done(fmt::format("{}", overflow)));
    EXPECT_EQ(run(R"({"op": "scroll_bar", "drag": -100000, "click": 100000})"), StepOutcome::done("0"));
    EXPECT_EQ(run(R"({"op": "scroll_bar", "drag": 0, "click": 100000})"), StepOutcome::done("0"));
}

TEST_F(NavigationOps, LangChangesTheViewsLanguageOnly) {
    const std::filesystem::path settings = temp / "data" / "settings.json";
    EXPECT_EQ(run(R"({"op": "lang", "lang": "ja"})"), StepOutcome::done("ja"));
    EXPECT_EQ(read().language(), core::UiLanguage::Japanese);
    EXPECT_EQ(run(R"({"op": "lang", "lang": "KO"})").ok(), false);
    EXPECT_EQ(read().language(), core::UiLanguage::Japanese);
    EXPECT_FALSE(std::filesystem::exists(settings));
}

TEST_F(NavigationOps, ASavedWorkspaceIsFoundByItsNameTheNewestFirst) {
    temp.make_folder("root/one");
    temp.make_folder("root/two");
    // Saved as the Save Workspace sheet saves: into the store, and the window keeps what was saved.
    const auto save_at = [&](const std::string& folder) {
        const core::ExplorerWorkspace workspace =
            core::ExplorerWorkspace::make(core::Location{core::Location::Folder{folder}});
        auto saved = core::change_saved_workspaces(core::saved_workspaces_path(temp / "data"),
                                                   [&](core::SavedWorkspaces& store) { store.add("work", workspace); });
        ASSERT_TRUE(saved);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.saved_workspaces = *saved; });
    };
    save_at(root + "/one");
    save_at(root + "/two");
    EXPECT_EQ(run(R"({"op": "open_workspace", "name": "work"})"), StepOutcome::done("work"));
    EXPECT_EQ(h.location(view), root + "/two");
    EXPECT_EQ(run(R"({"op": "remove_workspace", "name": "work"})"), StepOutcome::done("work"));
    ASSERT_EQ(read().saved_workspaces.items.size(), 1u);
    EXPECT_EQ(core::load_saved_workspaces(core::saved_workspaces_path(temp / "data"))->items.size(), 1u);
    EXPECT_EQ(run(R"({"op": "open_workspace", "name": "work"})"), StepOutcome::done("work"));
    EXPECT_EQ(h.location(view), root + "/one");
}

} // namespace
} // namespace vorna::ui
