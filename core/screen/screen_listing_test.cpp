// Places, histories and listing results: scripts of commands in, effects
// and listing state out, with listing answers delivered in any order.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/screen/screen.h"
#include "testing/screen_test_harness.h"

namespace vorna::core {
namespace {

using namespace screen_testing;
using Lines = std::vector<std::string>;

std::vector<std::string> row_names(const View& view) {
    std::vector<std::string> names;
    for (const EntryRow* row : view.entry_rows()) names.emplace_back(row->entry()->name());
    return names;
}

// A window at /home/u whose first listing has arrived.
FakeWindow home_window() {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home/u")));
    window.deliver_all();
    return window;
}

TEST(ScreenListing, MakeRequestsTheActiveTabOfEveryPaneWithoutSaving) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/home/u"));
    workspace.open_tab(folder("/tmp"));
    workspace.set_layout(PaneLayout::columns2); // the new pane copies the focused tab (/tmp)
    workspace.panes[0].active = 0;              // tab 2 in the background
    FakeWindow window(sample_disk(), workspace);
    EXPECT_EQ(describe(window.initial), (Lines{"load /home/u tab1 #1", "load /tmp tab3 #2"}));
    EXPECT_EQ(window.screen.views.size(), 3u); // the background tab has an empty view too
    EXPECT_TRUE(window.screen.views.at(1).loading);
    EXPECT_FALSE(window.screen.views.at(2).loading);
}

TEST(ScreenListing, NavigationScripts) {
    struct Case {
        const char* name;
        std::vector<ScreenCommand> before; // each settled
        ScreenCommand command;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"navigate to the place shown", {}, {ScreenCommand::Navigate{folder("/home/u/")}}, {}},
        {"navigate elsewhere", {}, {ScreenCommand::Navigate{folder("/tmp")}}, {"load /tmp tab1 #2", "save-workspace"}},
        {"back with no history", {}, {ScreenCommand::GoBack{}}, {}},
        {"back", {{ScreenCommand::Navigate{folder("/tmp")}}}, {ScreenCommand::GoBack{}},
         {"load /home/u tab1 #3", "save-workspace"}},
        {"forward",
         {{ScreenCommand::Navigate{folder("/tmp")}}, {ScreenCommand::GoBack{}}},
         {ScreenCommand::GoForward{}},
         {"load /tmp tab1 #4", "save-workspace"}},
        {"up", {}, {ScreenCommand::GoUp{}}, {"load /home tab1 #2", "save-workspace"}},
        {"up from the root", {{ScreenCommand::Navigate{folder("/")}}}, {ScreenCommand::GoUp{}}, {}},
        {"up from the Trash", {{ScreenCommand::Navigate{Location{Location::Trash{}}}}}, {ScreenCommand::GoUp{}}, {}},
        {"refresh reloads without saving", {}, {ScreenCommand::Refresh{}}, {"load /home/u tab1 #2"}},
        {"reveal in the loaded folder", {}, {ScreenCommand::RevealPath{"/home/u/b.txt"}}, {}},
        {"reveal in another folder", {}, {ScreenCommand::RevealPath{"/home/u/docs/c.md"}},
         {"load /home/u/docs tab1 #2", "save-workspace"}},
        {"reveal a root", {}, {ScreenCommand::RevealPath{"/"}}, {}},
        {"undo", {}, {ScreenCommand::Undo{}}, {"undo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window = home_window();
        for (const ScreenCommand& command : c.before) window.settle(command);
        EXPECT_EQ(describe(window.send(c.command)), c.expected);
    }
}

TEST(ScreenListing, OnlyTheNewestRequestOfATabIsApplied) {
    // An older answer arriving after a newer one must not overwrite it.
    FakeWindow window = home_window();
    window.send({ScreenCommand::Navigate{folder("/home/u/docs")}}); // #2
    window.send({ScreenCommand::GoBack{}});                         // #3
    window.deliver(1);
    EXPECT_EQ(row_names(window.focused_view().view), (Lines{"docs", "a.txt", "b.txt"}));
    EXPECT_FALSE(window.focused_view().loading);
    window.deliver(0);
    EXPECT_EQ(row_names(window.focused_view().view), (Lines{"docs", "a.txt", "b.txt"}));

    // Two refreshes: the first answer is dropped, the tab stays loading until the second.
    window.send({ScreenCommand::Refresh{}}); // #4
    window.send({ScreenCommand::Refresh{}}); // #5
    window.disk["/home/u"].push_back(file("/home/u/new.txt"));
    window.deliver(0);
    EXPECT_TRUE(window.focused_view().loading);
    EXPECT_EQ(row_names(window.focused_view().view).size(), 3u);
    window.deliver(0);
    EXPECT_FALSE(window.focused_view().loading);
    EXPECT_EQ(row_names(window.focused_view().view), (Lines{"docs", "a.txt", "b.txt", "new.txt"}));

    // Answers for a closed tab, or for a failed request overtaken by a newer one, change nothing.
    window.send({ScreenCommand::NewTab{}});
    const std::uint64_t closed = window.screen.focused_tab_id();
    window.send({ScreenCommand::CloseTab{0, 1}});
    window.send({ScreenCommand::Navigate{folder("/gone")}});
    window.send({ScreenCommand::Navigate{folder("/tmp")}});
    window.deliver_all();
    EXPECT_FALSE(window.screen.views.contains(closed));
    EXPECT_EQ(window.focused_view().error, std::nullopt);
    EXPECT_EQ(row_names(window.focused_view().view), (Lines{"t.log"}));
}

TEST(ScreenListing, ReloadsKeepTheSelectionAndRevealSelectsOnArrival) {
    FakeWindow window = home_window();
    window.send({ScreenCommand::SelectRow{2, false, false}});
    window.settle({ScreenCommand::Refresh{}});
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/b.txt"}));

    // In the loaded folder: selected at once.
    window.send({ScreenCommand::RevealPath{"/home/u/a.txt"}});
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/a.txt"}));

    // While that folder's listing is still on its way: selected when it arrives.
    window.send({ScreenCommand::Refresh{}});
    EXPECT_EQ(describe(window.send({ScreenCommand::RevealPath{"/home/u/docs"}})), Lines{});
    window.deliver_all();
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/docs"}));

    // Another folder: the listing is requested and the item selected on arrival.
    window.settle({ScreenCommand::RevealPath{"/home/u/docs/sub"}});
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/docs/sub"}));
}

// What a tab holds when a listing asked for before arrives, from docs to
// b.txt selected (cursor at docs, anchor at b.txt): the selection in row
// order, the cursor and the anchor.
TEST(ScreenListing, TheSelectionOnArrival) {
    struct Case {
        const char* name;
        ScreenCommand request;
        std::vector<ScreenCommand> meanwhile; // sent before the listing arrives
        Lines gone;                           // removed from the disk before it is read
        Lines selection;
        std::optional<std::string> cursor;
        std::optional<std::string> anchor;
    };
    using C = ScreenCommand;
    const C refresh{C::Refresh{}};
    const auto select = [](Lines paths) {
        return C{C::OperationFinished{.select = std::move(paths), .folders = {}, .removed = {}}};
    };
    const std::vector<Case> cases = {
        {"a reload keeps all but the deleted item", refresh, {}, {"a.txt"}, {"/home/u/docs", "/home/u/b.txt"},
         "/home/u/docs", "/home/u/b.txt"},
        {"a reload without the cursor's row", refresh, {}, {"docs"}, {"/home/u/a.txt", "/home/u/b.txt"}, std::nullopt,
         "/home/u/b.txt"},
        {"a reload after the selection moved keeps the new one", refresh, {{C::SelectRow{1, false, false}}}, {},
         {"/home/u/a.txt"}, "/home/u/a.txt", "/home/u/a.txt"},
        {"paths asked for, in their order, once each",
         select({"/home/u/a.txt", "/home/u/gone", "/home/u/docs", "/home/u/a.txt"}), {}, {},
         {"/home/u/docs", "/home/u/a.txt"}, "/home/u/docs", "/home/u/docs"},
        {"paths asked for lose to a selection made meanwhile", select({"/home/u/a.txt"}),
         {{C::SelectRow{2, false, false}}}, {}, {"/home/u/b.txt"}, "/home/u/b.txt", "/home/u/b.txt"},
        {"paths asked for that are all gone leave the selection", select({"/home/u/gone"}), {}, {},
         {"/home/u/docs", "/home/u/a.txt", "/home/u/b.txt"}, "/home/u/docs", "/home/u/b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window = home_window();
        window.send({ScreenCommand::SelectRow{2, false, false}});
        window.send({ScreenCommand::SelectRow{0, true, false}});
        window.send(c.request);
        for (const ScreenCommand& command : c.meanwhile) window.send(command);
        std::erase_if(window.disk["/home/u"], [&](const Entry& e) { return std::ranges::count(c.gone, e.name()) > 0; });
        window.deliver_all();
        const View& view = window.focused_view().view;
        EXPECT_EQ(view.selected_paths(), c.selection);
        EXPECT_EQ(view.cursor_path(), c.cursor);
        EXPECT_EQ(view.anchor, c.anchor ? std::optional(view.resolve_key(*c.anchor)) : std::nullopt);
    }
}

TEST(ScreenListing, AFailedListingIsKeptAsTheErrorAndNotRequestedAgain) {
    FakeWindow window = home_window();
    window.send({ScreenCommand::NewTab{}});
    window.settle({ScreenCommand::Navigate{folder("/gone")}});
    const TabView& failed = window.focused_view();
    EXPECT_EQ(failed.error, "gone");
    EXPECT_TRUE(failed.view.entries().empty());
    EXPECT_FALSE(failed.loading);

    // Focus moves away and back: neither tab is listed again.
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateTab{0, 0}})), (Lines{"save-workspace"}));
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateTab{0, 1}})), (Lines{"save-workspace"}));
    // A new request clears the error.
    window.send({ScreenCommand::Refresh{}});
    EXPECT_EQ(window.focused_view().error, std::nullopt);
}

TEST(ScreenListing, TreeChildrenLoadForFolderRowsWithoutAFilter) {
    FakeWindow window = home_window();
    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleExpanded{"/home/u/docs"}})),
              (Lines{"children /home/u/docs tab1"}));
    window.deliver_all();
    EXPECT_EQ(row_names(window.focused_view().view), (Lines{"docs", "sub", "c.md", "a.txt", "b.txt"}));
    EXPECT_EQ(window.focused_view().view.entry_row(2).depth(), 1u);

    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleExpanded{"/home/u/docs"}})), Lines{});
    EXPECT_EQ(row_names(window.focused_view().view).size(), 3u);
    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleExpanded{"/home/u/a.txt"}})), Lines{});
    window.send({ScreenCommand::SetFilterText{"d"}});
    EXPECT_EQ(describe(window.send({ScreenCommand::ToggleExpanded{"/home/u/docs"}})), Lines{});
}

TEST(ScreenListing, FinishedOperationsPruneTheCutListAndReloadChangedFolders) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/home/u"));
    workspace.open_tab(folder("/tmp"));       // tab 2, a background tab once tab 3 opens
    workspace.open_tab(folder("/home/u/docs")); // tab 3
    workspace.set_layout(PaneLayout::columns2); // tab 4 in pane 1: /home/u/docs
    workspace.active_pane = 0;
    workspace.panes[0].active = 0; // focused: tab 1 at /home/u
    FakeWindow window(sample_disk(), workspace);
    window.deliver_all();

    window.send({ScreenCommand::SetClipboard{{"/home/u/a.txt", "/home/u/b.txt"}, true}});
    const Lines effects = describe(window.send(
        {ScreenCommand::OperationFinished{{"/home/u/a.txt"}, {"/tmp/", "/home/u"}, {"/home/u/b.txt/"}}}));
    EXPECT_EQ(effects, (Lines{"load /home/u tab1 #3", "load /tmp tab2 #4"}));
    ASSERT_TRUE(window.screen.clipboard);
    EXPECT_EQ(window.screen.clipboard->paths, (Lines{"/home/u/a.txt"}));
    window.deliver_all();
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/a.txt"}));

    window.send({ScreenCommand::OperationFinished{{}, {}, {"/home/u/a.txt"}}});
    EXPECT_EQ(window.screen.clipboard, std::nullopt);
    window.deliver_all();

    // A row the user selects before the reload arrives stays selected; the
    // operation's result does not take the selection back.
    window.send({ScreenCommand::OperationFinished{{"/home/u/a.txt"}, {}, {}}});
    window.send({ScreenCommand::SelectRow{2, false, false}});
    window.deliver_all();
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/b.txt"}));

    // A copy list stays as it is.
    window.send({ScreenCommand::SetClipboard{{"/home/u/a.txt"}, false}});
    window.send({ScreenCommand::OperationFinished{{}, {}, {"/home/u/a.txt"}}});
    EXPECT_TRUE(window.screen.clipboard);
}

} // namespace
} // namespace vorna::core
