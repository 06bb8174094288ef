// The snapshots the views draw from.
#include <gtest/gtest.h>

#include "core/screen/screen.h"
#include "testing/screen_test_harness.h"

namespace vorna::core {
namespace {

using namespace screen_testing;
using Lines = std::vector<std::string>;

FakeWindow home_window() {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")), ViewState{}, "/home/u");
    window.deliver_all();
    return window;
}

std::vector<std::string> flagged(const PaneSnapshot& pane, bool RowSnapshot::* flag) {
    std::vector<std::string> names;
    for (const RowSnapshot& row : pane.rows) {
        if (row.*flag) names.emplace_back(std::get<Entry>(row.row).name());
    }
    return names;
}

TEST(ScreenSnapshot, RowsCarrySelectionCursorExpansionAndRename) {
    FakeWindow window = home_window();
    window.send({ScreenCommand::SelectRow{1, false, false}});
    window.send({ScreenCommand::SelectRow{2, false, true}}); // a.txt (100) and b.txt (250)
    window.send({ScreenCommand::ToggleExpanded{"/home/u/docs"}});
    window.deliver_all();
    window.send({ScreenCommand::BeginRename{}});
    window.send({ScreenCommand::SetRenameText{"bee.txt"}});

    const PaneSnapshot pane = window.focused_pane();
    EXPECT_EQ(pane.rows.size(), 5u);
    EXPECT_EQ(flagged(pane, &RowSnapshot::selected), (Lines{"a.txt", "b.txt"}));
    EXPECT_EQ(flagged(pane, &RowSnapshot::cursor), (Lines{"b.txt"}));
    EXPECT_EQ(flagged(pane, &RowSnapshot::expanded), (Lines{"docs"}));
    EXPECT_EQ(pane.rows[1].depth, 1u);
    for (const RowSnapshot& row : pane.rows) {
        const bool renamed = std::get<Entry>(row.row).name() == "b.txt";
        EXPECT_EQ(row.rename_text, renamed ? std::optional<std::string>("bee.txt") : std::nullopt);
    }
    EXPECT_EQ(pane.selected_count, 2u);
    EXPECT_EQ(pane.selected_size, 350u);
    EXPECT_EQ(pane.entry_count, 5u);

    // Folders and items of unknown size add nothing.
    window.send({ScreenCommand::SelectRow{0, false, false}});
    EXPECT_EQ(window.focused_pane().selected_size, 0u);
}

TEST(ScreenSnapshot, PendingAndFailedListings) {
    FakeWindow window = home_window();
    window.send({ScreenCommand::SelectRow{1, false, false}});
    window.send({ScreenCommand::Navigate{folder("/tmp")}});

    // The old rows stay, but nothing of them counts as selected while the new place is on its way.
    PaneSnapshot pane = window.focused_pane();
    EXPECT_TRUE(pane.waiting);
    EXPECT_TRUE(pane.loading);
    EXPECT_EQ(pane.rows.size(), 3u);
    EXPECT_EQ(flagged(pane, &RowSnapshot::selected), Lines{});
    EXPECT_EQ(flagged(pane, &RowSnapshot::cursor), Lines{});
    EXPECT_EQ(pane.selected_count, 0u);
    EXPECT_EQ(window.screen.active_tab_snapshot(), Lines{});

    window.pending_listings.clear();
    window.settle({ScreenCommand::Navigate{folder("/gone")}});
    pane = window.focused_pane();
    EXPECT_EQ(pane.error, "gone");
    EXPECT_TRUE(pane.rows.empty());
    EXPECT_FALSE(pane.waiting);
    EXPECT_FALSE(pane.loading);
}

TEST(ScreenSnapshot, HistoryHierarchyAndPlaceFlags) {
    FakeWindow window = home_window();
    PaneSnapshot pane = window.focused_pane();
    EXPECT_FALSE(pane.can_go_back);
    EXPECT_FALSE(pane.can_go_forward);
    EXPECT_TRUE(pane.has_parent);
    EXPECT_EQ(pane.hierarchy, (Lines{"/", "/home/u"}));

    window.settle({ScreenCommand::Navigate{folder("/home/u/docs")}});
    pane = window.focused_pane();
    EXPECT_EQ(pane.hierarchy, (Lines{"/", "/home/u", "/home/u/docs"}));
    EXPECT_TRUE(pane.can_go_back);
    window.settle({ScreenCommand::GoBack{}});
    EXPECT_TRUE(window.focused_pane().can_go_forward);

    window.settle({ScreenCommand::Navigate{folder("/")}});
    pane = window.focused_pane();
    EXPECT_FALSE(pane.has_parent);
    EXPECT_EQ(pane.hierarchy, (Lines{"/"}));

    window.settle({ScreenCommand::Navigate{Location{Location::Trash{}}}});
    pane = window.focused_pane();
    EXPECT_TRUE(pane.hierarchy.empty());
    EXPECT_FALSE(pane.has_parent);
    EXPECT_EQ(pane.settings, ViewSettings{});
    EXPECT_EQ(pane.tabs, (std::vector<TabSnapshot>{{Location{Location::Trash{}}, 1, true}}));
}

TEST(ScreenSnapshot, WindowFlags) {
    struct Case {
        PaneLayout layout;
        bool vertical;
        bool multi_pane;
    };
    for (const Case& c : {Case{PaneLayout::single, false, false}, Case{PaneLayout::rows3, true, true},
                          Case{PaneLayout::grid, false, true}, Case{PaneLayout::columns2, false, true}}) {
        FakeWindow window = home_window();
        window.send({ScreenCommand::SetLayout{c.layout}});
        const ScreenSnapshot snapshot = window.screen.pane_snapshots();
        EXPECT_EQ(snapshot.layout, c.layout);
        EXPECT_EQ(snapshot.vertical, c.vertical) << c.layout.name();
        EXPECT_EQ(snapshot.multi_pane, c.multi_pane) << c.layout.name();
        EXPECT_EQ(snapshot.panes.size(), static_cast<std::size_t>(c.layout.pane_count()));
        std::size_t focused = 0;
        for (const PaneSnapshot& pane : snapshot.panes) focused += pane.focused ? 1 : 0;
        EXPECT_EQ(focused, 1u);
    }

    FakeWindow window = home_window();
    EXPECT_FALSE(window.screen.pane_snapshots().can_paste);
    window.send({ScreenCommand::SetClipboard{{"/tmp/t.log"}, false}});
    EXPECT_TRUE(window.screen.pane_snapshots().can_paste);
    window.send({ScreenCommand::Navigate{Location{Location::Tag{"red"}}}});
    EXPECT_FALSE(window.screen.pane_snapshots().can_paste);

    window.send({ScreenCommand::GoBack{}});
    window.send({ScreenCommand::ToggleSharedView{}});
    EXPECT_TRUE(window.screen.pane_snapshots().shared);
}

} // namespace
} // namespace vorna::core
