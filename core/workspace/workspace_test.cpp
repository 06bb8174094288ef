#include "core/workspace/workspace.h"

#include <gtest/gtest.h>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }
Location tag(std::string name) { return Location{Location::Tag{std::move(name)}}; }

std::vector<std::uint64_t> tab_ids(const Pane& pane) {
    std::vector<std::uint64_t> ids;
    for (const Tab& tab : pane.tabs) ids.push_back(tab.id);
    return ids;
}

// A workspace with the given number of tabs per pane; tab ids count from 1
// in pane order, each tab showing "/t<id>".
ExplorerWorkspace with_tabs(std::vector<int> counts, PaneLayout layout) {
    ExplorerWorkspace workspace;
    std::uint64_t id = 1;
    for (int count : counts) {
        Pane pane;
        for (int i = 0; i < count; ++i, ++id) {
            pane.tabs.push_back(Tab{.id = id, .history = {.entries = {folder("/t" + std::to_string(id))}}});
        }
        workspace.panes.push_back(std::move(pane));
    }
    workspace.next_id = id;
    workspace.layout = layout;
    workspace.vertical = is_rows_layout(layout);
    return workspace;
}

TEST(TabHistory, PushRefusesTheSamePlaceSpelledDifferently) {
    Tab tab{.id = 1, .history = {.entries = {folder("/a"), folder("C:\\Data"), folder("/c")}, .index = 1}};
    EXPECT_FALSE(tab.push(folder("c:/data/")));
    EXPECT_EQ(tab.history.entries.size(), 3u); // the forward entry stays
    EXPECT_EQ(tab.history.index, 1u);

    Tab tagged{.id = 2, .history = {.entries = {tag("Café")}}};
    EXPECT_FALSE(tagged.push(tag("CAFE")));
    EXPECT_TRUE(tagged.push(Location{Location::Recent{}}));
}

TEST(TabHistory, PushDropsTheForwardEntries) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/a"));
    workspace.active_tab().push(folder("/b"));
    workspace.active_tab().push(folder("/c"));
    ASSERT_EQ(workspace.go_back(), folder("/b"));
    ASSERT_EQ(workspace.go_back(), folder("/a"));
    EXPECT_EQ(workspace.go_back(), std::nullopt);
    EXPECT_TRUE(workspace.active_tab().push(folder("/d")));
    EXPECT_EQ(workspace.active_tab().history, (TabHistory{.entries = {folder("/a"), folder("/d")}, .index = 1}));
    EXPECT_EQ(workspace.go_forward(), std::nullopt);
}

TEST(TabHistory, KeepsTheNewestTwoHundredPlaces) {
    Tab tab{.id = 1, .history = {.entries = {folder("/0")}}};
    for (int i = 1; i < 200; ++i) ASSERT_TRUE(tab.push(folder("/" + std::to_string(i))));
    ASSERT_EQ(tab.history.entries.size(), 200u);
    ASSERT_EQ(tab.history.index, 199u);

    EXPECT_TRUE(tab.push(folder("/200")));
    EXPECT_EQ(tab.history.entries.size(), 200u);
    EXPECT_EQ(tab.history.index, 199u);
    EXPECT_EQ(tab.history.entries.front(), folder("/1"));
    EXPECT_EQ(tab.current(), folder("/200"));

    // After going back, a push first cuts the forward entries, so nothing old goes.
    tab.history.index = 150;
    EXPECT_TRUE(tab.push(folder("/new")));
    EXPECT_EQ(tab.history.entries.size(), 152u);
    EXPECT_EQ(tab.history.entries.front(), folder("/1"));
}

TEST(TabHistory, GoUpOnlyFromFoldersWithAParent) {
    for (const Location& place : {folder("/"), folder("C:\\"), folder("name"), folder(""), Location{Location::Recent{}},
                                  Location{Location::Shared{}}, Location{Location::Trash{}}, tag("work")}) {
        Tab tab{.id = 1, .history = {.entries = {place}}};
        EXPECT_EQ(tab.go_up(), std::nullopt);
        EXPECT_EQ(tab.history.entries.size(), 1u);
    }
    Tab tab{.id = 1, .history = {.entries = {folder("/home/user/docs")}}};
    EXPECT_EQ(tab.go_up(), folder("/home/user"));
    EXPECT_EQ(tab.history.entries.size(), 2u);
}

TEST(Workspace, OpensAndDuplicatesTabsBesideTheActiveOne) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/a"));
    EXPECT_EQ(workspace.next_id, 2u);
    EXPECT_EQ(workspace.open_tab(folder("/b")), 2u);
    workspace.panes[0].active = 0;
    workspace.active_tab().push(folder("/a2"));
    EXPECT_EQ(workspace.duplicate_tab(), 3u);
    EXPECT_EQ(tab_ids(workspace.panes[0]), (std::vector<std::uint64_t>{1, 3, 2}));
    EXPECT_EQ(workspace.panes[0].active, 1u);
    EXPECT_EQ(workspace.active_tab().history, workspace.panes[0].tabs[0].history);
    EXPECT_EQ(workspace.next_id, 4u);
}

TEST(Workspace, ClosingTabsChoosesTheNextActiveTab) {
    struct Case {
        std::uint64_t active;
        std::size_t closed;
        std::vector<std::uint64_t> ids_after;
        std::uint64_t active_after;
    };
    const Case cases[] = {
        {1, 1, {1, 3, 4}, 1}, // the active middle tab: its right neighbour
        {3, 3, {1, 2, 3}, 2}, // the active last tab: the new last tab
        {2, 0, {2, 3, 4}, 1}, // left of the active tab: the same tab stays active
        {1, 3, {1, 2, 3}, 1}, // right of the active tab: nothing moves
    };
    for (const Case& c : cases) {
        ExplorerWorkspace workspace = with_tabs({4}, PaneLayout::single);
        workspace.panes[0].active = c.active;
        EXPECT_EQ(workspace.close_tab(0, c.closed), CloseTabOutcome::TabClosed);
        EXPECT_EQ(tab_ids(workspace.panes[0]), c.ids_after);
        EXPECT_EQ(workspace.panes[0].active, c.active_after) << "closing " << c.closed;
    }

    ExplorerWorkspace last = ExplorerWorkspace::make(folder("/a"));
    const ExplorerWorkspace before = last;
    EXPECT_EQ(last.close_tab(0, 0), CloseTabOutcome::LastTab);
    EXPECT_EQ(last.close_tab(1, 0), CloseTabOutcome::Unchanged);
    EXPECT_EQ(last.close_tab(0, 1), CloseTabOutcome::Unchanged);
    EXPECT_EQ(last, before);
}

TEST(Workspace, ClosingAPaneKeepsTheFocusPositionAndFitsTheLayout) {
    ExplorerWorkspace workspace = with_tabs({1, 1, 1}, PaneLayout::rows3);
    workspace.active_pane = 1;
    EXPECT_EQ(workspace.close_tab(0, 0), CloseTabOutcome::PaneClosed);
    EXPECT_EQ(workspace.active_pane, 1u);
    EXPECT_EQ(workspace.active_tab().id, 3u); // the pane that was at position 2
    EXPECT_EQ(workspace.layout, PaneLayout::rows2);
    EXPECT_TRUE(workspace.vertical);

    ExplorerWorkspace focused_last = with_tabs({1, 1, 1}, PaneLayout::columns3);
    focused_last.active_pane = 2;
    focused_last.close_tab(0, 0);
    EXPECT_EQ(focused_last.active_pane, 1u);
    EXPECT_EQ(focused_last.active_tab().id, 3u);

    ExplorerWorkspace grid = with_tabs({1, 1, 1, 1}, PaneLayout::grid);
    grid.close_tab(3, 0);
    EXPECT_EQ(grid.layout, PaneLayout::columns3);
    grid.close_tab(0, 0);
    grid.close_tab(0, 0);
    EXPECT_EQ(grid.layout, PaneLayout::single);
    EXPECT_FALSE(grid.vertical);
}

TEST(Workspace, ClosesOtherTabsAndTabsToTheRight) {
    ExplorerWorkspace workspace = with_tabs({1, 4}, PaneLayout::columns2);
    workspace.panes[1].active = 3;
    EXPECT_TRUE(workspace.close_tabs_right(1, 1));
    EXPECT_EQ(tab_ids(workspace.panes[1]), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(workspace.panes[1].active, 1u);
    EXPECT_EQ(workspace.active_pane, 0u);
    EXPECT_FALSE(workspace.close_tabs_right(1, 1)); // already the last tab
    EXPECT_FALSE(workspace.close_tabs_right(2, 0));

    EXPECT_FALSE(workspace.close_other_tabs(0, 0)); // a single tab
    EXPECT_FALSE(workspace.close_other_tabs(1, 2));
    EXPECT_TRUE(workspace.close_other_tabs(1, 0));
    EXPECT_EQ(tab_ids(workspace.panes[1]), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(workspace.panes[1].active, 0u);
    EXPECT_EQ(workspace.active_pane, 1u);
}

TEST(Workspace, SetLayoutAddsPanesCopyingTheFocusedTab) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/a"));
    workspace.active_tab().push(folder("/b"));
    workspace.set_layout(PaneLayout::rows3);
    ASSERT_EQ(workspace.panes.size(), 3u);
    EXPECT_EQ(workspace.active_pane, 1u);
    EXPECT_EQ(tab_ids(workspace.panes[1]), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(tab_ids(workspace.panes[2]), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(workspace.panes[2].tabs[0].history, workspace.panes[0].tabs[0].history);
    EXPECT_EQ(workspace.next_id, 4u);
    EXPECT_TRUE(workspace.vertical);
}

TEST(Workspace, SetLayoutFoldsSurplusPanesIntoTheLastOneKeepingTheFocus) {
    ExplorerWorkspace workspace = with_tabs({1, 2, 1, 2}, PaneLayout::grid);
    workspace.active_pane = 3;
    workspace.panes[3].active = 1; // tab 6
    workspace.set_layout(PaneLayout::columns2);
    ASSERT_EQ(workspace.panes.size(), 2u);
    EXPECT_EQ(tab_ids(workspace.panes[1]), (std::vector<std::uint64_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(workspace.active_pane, 1u);
    EXPECT_EQ(workspace.active_tab().id, 6u);
    EXPECT_EQ(workspace.layout, PaneLayout::columns2);
    EXPECT_FALSE(workspace.vertical);

    workspace.set_layout(PaneLayout::columns2); // same count: panes untouched
    EXPECT_EQ(workspace.panes.size(), 2u);
}

TEST(Workspace, LayoutForPaneCountKeepsOrientationAndGrid) {
    struct Case {
        PaneLayout previous;
        std::size_t count;
        PaneLayout expected;
    };
    const Case cases[] = {
        {PaneLayout::rows4, 2, PaneLayout::rows2},    {PaneLayout::rows2, 4, PaneLayout::rows4},
        {PaneLayout::rows3, 1, PaneLayout::single},   {PaneLayout::grid, 4, PaneLayout::grid},
        {PaneLayout::grid, 3, PaneLayout::columns3},  {PaneLayout::single, 4, PaneLayout::columns4},
        {PaneLayout::columns2, 0, PaneLayout::single}, {PaneLayout::rows2, 9, PaneLayout::rows4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_for_pane_count(c.previous, c.count), c.expected) << c.previous.name() << " " << c.count;
    }
}

TEST(Workspace, FromSavedRestoresAtMostFourNonEmptyPanes) {
    SavedWorkspace saved{.id = 5, .name = "Work", .layout = PaneLayout::grid, .active_pane = 5};
    saved.panes = {
        {.tabs = {folder("/a"), folder("/b")}, .active = 7},
        {.tabs = {}, .active = 0},
        {.tabs = {Location{Location::Trash{}}}, .active = 0},
        {.tabs = {tag("x")}, .active = 0},
        {.tabs = {folder("/fifth")}, .active = 0},
        {.tabs = {folder("/sixth")}, .active = 0},
    };
    const auto restored = ExplorerWorkspace::from_saved(saved);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->panes.size(), 3u);
    EXPECT_EQ(tab_ids(restored->panes[0]), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(tab_ids(restored->panes[2]), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(restored->panes[0].active, 1u);
    EXPECT_EQ(restored->active_pane, 2u);
    EXPECT_EQ(restored->next_id, 5u);
    EXPECT_EQ(restored->layout, PaneLayout::columns3);

    SavedWorkspace empty{.panes = {{.tabs = {}}}};
    EXPECT_EQ(ExplorerWorkspace::from_saved(empty), std::nullopt);
}

TEST(Workspace, TheArrangementSaysEachCountInItsOwnForm) {
    struct Case {
        UiLanguage language;
        std::vector<int> tabs;
        std::string counts;
    };
    const Case cases[] = {
        {UiLanguage::English, {1}, ", 1 pane, 1 tab"},
        {UiLanguage::English, {1, 2}, ", 2 panes, 3 tabs"},
        {UiLanguage::English, {2, 1}, ", 2 panes, 3 tabs"},
        {UiLanguage::Spanish, {1}, ", 1 panel, 1 pestaña"},
        {UiLanguage::French, {1, 1}, ", 2 volets, 2 onglets"},
        {UiLanguage::French, {1}, ", 1 volet, 1 onglet"},
        {UiLanguage::German, {2}, ", 1 Bereich, 2 Tabs"},
        {UiLanguage::Korean, {1}, ", 칸 1개, 탭 1개"},
        {UiLanguage::Japanese, {1, 1}, "、2ペイン、2タブ"},
    };
    for (const Case& c : cases) {
        const PaneLayout layout = c.tabs.size() == 1 ? PaneLayout::single : PaneLayout::columns2;
        EXPECT_EQ(with_tabs(c.tabs, layout).arrangement_text(c.language), layout.label(c.language) + c.counts);
    }
    // Where both counts are said in the plural, the text is the one the
    // catalog has always given, in every language.
    const ExplorerWorkspace many = with_tabs({2, 3}, PaneLayout::columns2);
    for (std::uint8_t language = 0; language < ui_language_count; ++language) {
        const UiLanguage in{language};
        EXPECT_EQ(many.arrangement_text(in),
                  fill_placeholders(ui_text(in, text::workspace_arrangement),
                                    {{"layout", many.layout.label(in)}, {"panes", "2"}, {"tabs", "5"}}));
    }
}

TEST(Workspace, SavedWorkspaceKeepsEachTabsCurrentPlace) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/a"));
    workspace.active_tab().push(folder("/b"));
    workspace.open_tab(Location{Location::Recent{}});
    workspace.set_layout(PaneLayout::rows2);
    const SavedWorkspace saved = SavedWorkspace::from_workspace(workspace, 9, "Mine");
    EXPECT_EQ(saved, (SavedWorkspace{.id = 9,
                                     .name = "Mine",
                                     .layout = PaneLayout::rows2,
                                     .panes = {{.tabs = {folder("/b"), Location{Location::Recent{}}}, .active = 1},
                                               {.tabs = {Location{Location::Recent{}}}, .active = 0}},
                                     .active_pane = 1}));
    const auto restored = ExplorerWorkspace::from_saved(saved);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->tab_locations(), (std::vector<std::pair<std::uint64_t, Location>>{
                                             {1, folder("/b")}, {2, Location{Location::Recent{}}},
                                             {3, Location{Location::Recent{}}}}));
    EXPECT_TRUE(restored->vertical);
}

} // namespace
} // namespace vorna::core
