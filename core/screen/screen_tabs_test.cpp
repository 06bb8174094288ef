// Tabs, panes, layouts and saved workspaces, and the view settings commands.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/screen/screen.h"
#include "testing/screen_test_harness.h"

namespace vorna::core {
namespace {

using namespace screen_testing;
using Lines = std::vector<std::string>;

// One pane with tabs at /home/u (loaded, id 1), /tmp (id 2) and / (id 3); the first is active.
FakeWindow three_tabs() {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    window.send({ScreenCommand::NewTab{}});
    window.send({ScreenCommand::Navigate{folder("/tmp")}});
    window.send({ScreenCommand::NewTab{}});
    window.send({ScreenCommand::Navigate{folder("/")}});
    window.deliver_all();
    window.send({ScreenCommand::ActivateTab{0, 0}});
    return window;
}

TEST(ScreenTabs, TabCommandScripts) {
    struct Case {
        const char* name;
        ScreenCommand command;
        Lines expected;
        std::uint64_t focused_tab; // id afterwards
    };
    const std::vector<Case> cases = {
        {"activate a loaded tab", {ScreenCommand::ActivateTab{0, 2}}, {"save-workspace"}, 3},
        {"activate out of range", {ScreenCommand::ActivateTab{0, 3}}, {}, 1},
        {"activate in a missing pane", {ScreenCommand::ActivateTab{1, 0}}, {}, 1},
        {"cycle back from the first", {ScreenCommand::CycleTab{-1}}, {"save-workspace"}, 3},
        {"cycle five among three", {ScreenCommand::CycleTab{5}}, {"save-workspace"}, 3},
        {"cycle by the smallest delta", {ScreenCommand::CycleTab{std::numeric_limits<std::int64_t>::min()}},
         {"save-workspace"}, 2},
        {"new tab", {ScreenCommand::NewTab{}}, {"load /home/u tab4 #6", "save-workspace"}, 4},
        {"duplicate tab", {ScreenCommand::DuplicateTab{}}, {"load /home/u tab4 #6", "save-workspace"}, 4},
        {"close the focused tab", {ScreenCommand::CloseTab{0, 0}}, {"save-workspace"}, 2},
        {"close out of range", {ScreenCommand::CloseTab{0, 7}}, {}, 1},
        {"close the others", {ScreenCommand::CloseOtherTabs{0, 1}}, {"save-workspace"}, 2},
        {"close the others of a lone tab", {ScreenCommand::CloseOtherTabs{3, 0}}, {}, 1},
        {"close to the right", {ScreenCommand::CloseTabsToRight{0, 0}}, {"save-workspace"}, 1},
        {"close right of the last", {ScreenCommand::CloseTabsToRight{0, 2}}, {}, 1},
        {"focus the next pane of one", {ScreenCommand::FocusNextPane{}}, {"save-workspace"}, 1},
        {"focus a missing pane", {ScreenCommand::FocusPane{1}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window = three_tabs();
        EXPECT_EQ(describe(window.send(c.command)), c.expected);
        EXPECT_EQ(window.screen.focused_tab_id(), c.focused_tab);
        EXPECT_EQ(window.screen.views.size(), window.screen.workspace.tab_locations().size());
    }
}

TEST(ScreenTabs, ClosingTheLastTabOnlyAsksToCloseTheWindow) {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    const ExplorerWorkspace before = window.screen.workspace;
    EXPECT_EQ(describe(window.send({ScreenCommand::CloseTab{0, 0}})), (Lines{"close-window"}));
    EXPECT_EQ(window.screen.workspace, before);
    EXPECT_TRUE(window.screen.views.contains(1));
}

TEST(ScreenTabs, AStaleTabIsReloadedWhenItGetsTheFocus) {
    FakeWindow window = three_tabs();
    window.send({ScreenCommand::ActivateTab{0, 1}});
    window.send({ScreenCommand::Navigate{folder("/home")}}); // tab 2 leaves /tmp, not delivered
    window.send({ScreenCommand::ActivateTab{0, 0}});
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateTab{0, 1}})),
              (Lines{"load /home tab2 #7", "save-workspace"}));
}

TEST(ScreenTabs, LayoutsAndSavedWorkspacesLoadOnlyTheShownTabs) {
    FakeWindow window = three_tabs();
    // The new pane copies the focused tab; the background tabs are not loaded.
    EXPECT_EQ(describe(window.send({ScreenCommand::SetLayout{PaneLayout::columns2}})),
              (Lines{"load /home/u tab4 #6", "save-workspace"}));
    window.deliver_all();
    const std::uint64_t focused = window.screen.workspace.active_pane;
    EXPECT_EQ(describe(window.send({ScreenCommand::FocusNextPane{}})), (Lines{"save-workspace"}));
    EXPECT_EQ(window.screen.workspace.active_pane, 1 - focused);
    EXPECT_EQ(describe(window.send({ScreenCommand::FocusPane{0}})), (Lines{"save-workspace"}));

    // Back to one pane: nothing shown is new.
    EXPECT_EQ(describe(window.send({ScreenCommand::SetLayout{PaneLayout::single}})), (Lines{"save-workspace"}));

    EXPECT_EQ(describe(window.send({ScreenCommand::OpenSavedWorkspace{SavedWorkspace{}}})), Lines{});
    window.send({ScreenCommand::Refresh{}}); // still on its way when the workspace is replaced
    SavedWorkspace saved{.id = 1,
                         .name = "w",
                         .layout = PaneLayout::rows2,
                         .panes = {SavedPane{{folder("/tmp"), folder("/home/u")}, 1}, SavedPane{{folder("/")}, 0}},
                         .active_pane = 0};
    EXPECT_EQ(describe(window.send({ScreenCommand::OpenSavedWorkspace{saved}})),
              (Lines{"load /home/u tab2 #8", "load / tab3 #9", "save-workspace"}));
    EXPECT_EQ(window.screen.views.size(), 3u);
    // The old request of tab 1 (an id used again) is not applied to the new tab 1.
    window.deliver(0);
    EXPECT_EQ(window.screen.views.at(1).loaded, std::nullopt);
}

// A folder too large to order within a frame is listed again in the new
// order; until those rows land the shown ones stay as they were, selection
// and all, and the landed rows keep the selection.
TEST(ScreenViewSettings, SortingALargeFolderTakesRowsMadeInTheBackground) {
    std::vector<Entry> many;
    constexpr std::uint64_t count = 10'000;
    for (std::uint64_t i = 0; i < count; ++i) many.push_back(file(fmt::format("/big/f{:05}", i), count - i));
    FakeWindow window({{"/big", many}}, ExplorerWorkspace::make(folder("/big")));
    window.deliver_all();
    window.send({ScreenCommand::SelectRow{.index = 3}});
    const auto first_row = [&] { return window.focused_view().view.rows.front().entry_row()->entry()->name(); };
    ASSERT_EQ(first_row(), "f00000");

    EXPECT_EQ(describe(window.send({ScreenCommand::SortBy{ListColumn::size}})),
              (Lines{"load /big tab1 #2", "save-view-state"}));
    EXPECT_EQ(first_row(), "f00000") << "the rows are not ordered in the handler";
    EXPECT_EQ(window.focused_pane().settings.sort_key, ListColumn::size) << "the header shows the new order at once";
    window.deliver_all();
    EXPECT_EQ(first_row(), "f09999") << "smallest first";
    EXPECT_EQ(window.focused_view().view.selected_paths(), (std::vector<std::string>{"/big/f00003"}));
}

TEST(ScreenViewSettings, SortingIsRememberedPerFolder) {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    const View& view = window.focused_view().view;

    EXPECT_EQ(describe(window.send({ScreenCommand::SortBy{ListColumn::name}})), (Lines{"save-view-state"}));
    EXPECT_FALSE(view.ascending);
    EXPECT_EQ(describe(window.send({ScreenCommand::SortBy{ListColumn::size}})), (Lines{"save-view-state"}));
    EXPECT_EQ(view.sort_key, ListColumn::size);
    EXPECT_TRUE(view.ascending);
    EXPECT_EQ(window.screen.view_state.settings_for("/home/u").sort_key, ListColumn::size);

    // Coming back to the folder applies what it remembers; Recent sorts by last use, newest first.
    window.settle({ScreenCommand::Navigate{folder("/tmp")}});
    EXPECT_EQ(window.focused_view().view.sort_key, ListColumn::name);
    window.disk["Recent"] = {file("/tmp/t.log")};
    window.settle({ScreenCommand::Navigate{Location{Location::Recent{}}}});
    EXPECT_EQ(window.focused_view().view.sort_key, ListColumn::lastUsed);
    EXPECT_FALSE(window.focused_view().view.ascending);
    EXPECT_TRUE(window.focused_view().recent_order);
    // Sorting Recent ends the recency order and saves nothing.
    EXPECT_EQ(describe(window.send({ScreenCommand::SortBy{ListColumn::name}})), Lines{});
    EXPECT_FALSE(window.focused_view().recent_order);
    EXPECT_FALSE(window.focused_view().view.recent_order);
    EXPECT_EQ(describe(window.send({ScreenCommand::SetViewMode{ViewMode::icons}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::SetTileSize{200, true}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleSharedView{}})), Lines{});

    window.settle({ScreenCommand::GoBack{}});
    window.settle({ScreenCommand::GoBack{}});
    EXPECT_EQ(window.focused_view().view.sort_key, ListColumn::size);
}

TEST(ScreenViewSettings, ModesTilesAndSharedSettings) {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    window.send({ScreenCommand::NewTab{}});
    window.settle({ScreenCommand::Navigate{folder("/tmp")}});

    EXPECT_EQ(describe(window.send({ScreenCommand::SetViewMode{ViewMode::grouped}})), (Lines{"save-view-state"}));
    EXPECT_EQ(window.focused_view().view.grouping, ViewGrouping::Month);
    EXPECT_EQ(describe(window.send({ScreenCommand::SetTileSize{1000, false}})), Lines{});
    EXPECT_EQ(window.screen.view_state.settings_for("/tmp").tile_size, max_tile_size);
    EXPECT_EQ(describe(window.send({ScreenCommand::SetTileSize{100, true}})), (Lines{"save-view-state"}));

    // Shared on: every folder follows /tmp's settings, so the other tab groups by month too.
    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleSharedView{}})), (Lines{"save-view-state"}));
    EXPECT_TRUE(window.screen.view_state.shared);
    EXPECT_EQ(window.screen.views.at(1).view.grouping, ViewGrouping::Month);
    window.send({ScreenCommand::SetViewMode{ViewMode::list}});
    window.send({ScreenCommand::ToggleSharedView{}});
    EXPECT_EQ(window.screen.views.at(1).view.grouping, ViewGrouping::None);

    window.send({ScreenCommand::SetGrouping{ViewGrouping::Kind}});
    EXPECT_EQ(window.focused_view().view.grouping, ViewGrouping::Kind);
    window.send({ScreenCommand::ToggleHidden{}});
    EXPECT_EQ(window.focused_view().view.entry_row_count(), 1u);
    window.send({ScreenCommand::SetKindFilter{2}});
    EXPECT_EQ(window.focused_view().view.kinds, 2u);
}

TEST(ScreenViewSettings, Columns) {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    const auto columns = [&] { return window.screen.view_state.visible_columns; };
    const std::vector<ListColumn> initial = columns();

    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleColumn{ListColumn::name}})), (Lines{"save-view-state"}));
    EXPECT_EQ(columns(), initial);
    window.send({ScreenCommand::ToggleColumn{ListColumn::kind}});
    window.send({ScreenCommand::ToggleColumn{ListColumn::tags}});
    EXPECT_EQ(columns(), (std::vector{ListColumn::name, ListColumn::modified, ListColumn::size, ListColumn::tags}));
    window.send({ScreenCommand::ToggleColumn{ListColumn::kind}});
    EXPECT_EQ(columns().back(), ListColumn::kind);

    EXPECT_EQ(describe(window.send({ScreenCommand::MoveColumn{1, ListColumn::modified}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::MoveColumn{0, ListColumn::kind}})), (Lines{"save-view-state"}));
    EXPECT_EQ(columns()[1], ListColumn::kind);

    struct Width {
        double given;
        double stored;
    };
    for (const Width& w : {Width{std::numeric_limits<double>::infinity(), default_column_width(ListColumn::size)},
                           Width{std::nan(""), default_column_width(ListColumn::size)}, Width{5000, 2400},
                           Width{10, min_column_width(ListColumn::size)}, Width{300, 300}}) {
        EXPECT_EQ(describe(window.send({ScreenCommand::SetColumnWidth{w.given, ListColumn::size}})),
                  (Lines{"save-view-state"}));
        EXPECT_EQ(window.screen.view_state.widths.at(ListColumn::size), w.stored) << w.given;
    }
}

} // namespace
} // namespace vorna::core
