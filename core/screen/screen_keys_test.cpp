// Keys, inline rename, the clipboard and the file operations they ask for.
#include <gtest/gtest.h>

#include <limits>

#include "core/screen/screen.h"
#include "testing/screen_test_harness.h"

namespace vorna::core {
namespace {

using namespace screen_testing;
using Lines = std::vector<std::string>;

ScreenCommand key(ScreenKey value, bool shift = false, bool control = false, bool alt = false, double time = 0) {
    return {ScreenCommand::KeyPressed{time, value, shift, control, alt}};
}

// A window that went from /home to /home/u, with a.txt (row 1) selected.
FakeWindow window_with_selection() {
    FakeWindow window(sample_disk(), ExplorerWorkspace::make(folder("/home")));
    window.settle({ScreenCommand::Navigate{folder("/home/u")}});
    window.send({ScreenCommand::SelectRow{1, false, false}});
    return window;
}

TEST(ScreenKeys, KeyTable) {
    struct Case {
        const char* name;
        ScreenCommand command;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"control+up goes up", key(NamedKey::up, false, true), {"load /home tab1 #3", "save-workspace"}},
        {"alt+up goes up", key(NamedKey::up, false, false, true), {"load /home tab1 #3", "save-workspace"}},
        {"control+down opens", key(NamedKey::down, false, true), {"open /home/u/a.txt"}},
        {"alt+down does nothing", key(NamedKey::down, false, false, true), {}},
        {"control+left goes back", key(NamedKey::left, false, true), {"load /home tab1 #3", "save-workspace"}},
        {"alt+right without forward history", key(NamedKey::right, false, false, true), {}},
        {"backspace goes up", key(NamedKey::backspace), {"load /home tab1 #3", "save-workspace"}},
        {"control+backspace does nothing", key(NamedKey::backspace, false, true), {}},
        {"enter opens", key(NamedKey::enter), {"open /home/u/a.txt"}},
        {"alt+enter does nothing", key(NamedKey::enter, false, false, true), {}},
        {"delete trashes", key(NamedKey::delete_), {"trash [/home/u/a.txt]"}},
        {"alt+delete trashes", key(NamedKey::delete_, false, false, true), {"trash [/home/u/a.txt]"}},
        {"control+delete does nothing", key(NamedKey::delete_, false, true), {}},
        {"f5 reloads", key(NamedKey::f5, false, true), {"load /home/u tab1 #3"}},
        {"control+c copies", key(U'c', false, true), {"clipboard copy [/home/u/a.txt]"}},
        {"control+shift+X cuts", key(U'X', true, true), {"clipboard cut [/home/u/a.txt]"}},
        {"control+r reloads", key(U'r', false, true), {"load /home/u tab1 #3"}},
        {"control+t opens a tab", key(U't', false, true), {"load /home/u tab2 #3", "save-workspace"}},
        {"control+v without a clipboard", key(U'v', false, true), {}},
        {"control+w on the last tab", key(U'w', false, true), {"close-window"}},
        {"control+z undoes", key(U'z', false, true), {"undo"}},
        {"control+alt+c does nothing", key(U'c', false, true, true), {}},
        {"alt+c does nothing", key(U'c', false, false, true), {}},
        {"control+q does nothing", key(U'q', false, true), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window = window_with_selection();
        EXPECT_EQ(describe(window.send(c.command)), c.expected);
    }
}

TEST(ScreenKeys, PageKeysMoveByThePageTheCommandCarries) {
    FakeWindow window = window_with_selection(); // rows: docs, a.txt, b.txt; a.txt selected
    const auto selection = [&] { return window.screen.active_tab_snapshot(); };
    const auto page_key = [](NamedKey key, std::uint64_t page, bool shift = false) {
        return ScreenCommand{ScreenCommand::KeyPressed{.key = key, .shift = shift, .page = page}};
    };
    window.send(page_key(NamedKey::pagedown, 1));
    EXPECT_EQ(selection(), Lines{"/home/u/b.txt"});
    window.send(page_key(NamedKey::pageup, 2));
    EXPECT_EQ(selection(), Lines{"/home/u/docs"});
    window.send(page_key(NamedKey::pagedown, 0)); // a page moves at least one row
    EXPECT_EQ(selection(), Lines{"/home/u/a.txt"});
    window.send(page_key(NamedKey::pageup, 1, true));
    EXPECT_EQ(selection(), (Lines{"/home/u/docs", "/home/u/a.txt"})) << "Shift extends by the page";
    window.send(page_key(NamedKey::pagedown, std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(selection(), Lines{"/home/u/b.txt"}) << "a page past the end stops on the last row";
}

TEST(ScreenKeys, MovesAndTreeKeysActOnTheFocusedView) {
    FakeWindow window = window_with_selection(); // rows: docs, a.txt, b.txt
    const auto selection = [&] { return window.screen.active_tab_snapshot(); };
    window.send(key(NamedKey::down, true));
    EXPECT_EQ(selection(), (Lines{"/home/u/a.txt", "/home/u/b.txt"}));
    window.send(key(NamedKey::home));
    EXPECT_EQ(selection(), (Lines{"/home/u/docs"}));
    window.send(key(U'a', true, true)); // Control+Shift+A: the letter is folded
    EXPECT_EQ(selection().size(), 3u);
    window.send(key(NamedKey::escape));
    EXPECT_EQ(selection(), Lines{});

    // Right on a folder row loads its children; Left collapses, then goes to the parent row.
    window.send(key(NamedKey::home));
    EXPECT_EQ(describe(window.send(key(NamedKey::right))), (Lines{"children /home/u/docs tab1"}));
    window.deliver_all();
    EXPECT_EQ(describe(window.send(key(NamedKey::right))), Lines{}); // already expanded
    window.send(key(NamedKey::down));
    EXPECT_EQ(selection(), (Lines{"/home/u/docs/sub"}));
    window.send(key(NamedKey::left));
    EXPECT_EQ(selection(), (Lines{"/home/u/docs"}));
    window.send(key(NamedKey::left));
    EXPECT_FALSE(window.focused_view().view.is_expanded("/home/u/docs"));

    // Escape first clears a filter, then the selection.
    window.send({ScreenCommand::SetFilterText{"do"}});
    window.send(key(NamedKey::escape));
    EXPECT_EQ(window.focused_view().view.filter, "");
    EXPECT_EQ(selection(), (Lines{"/home/u/docs"}));
}

TEST(ScreenKeys, TypeAheadStartsOverAfterAPauseOrWhenNothingMatches) {
    std::map<std::string, std::vector<Entry>> disk{
        {"/w", {file("/w/apple"), file("/w/banana"), file("/w/avocado"), file("/w/blue")}}};
    FakeWindow window(disk, ExplorerWorkspace::make(folder("/w")));
    window.deliver_all();
    const auto cursor = [&] { return window.focused_view().view.cursor_path().value_or(""); };

    window.send(key(U'a', false, false, false, 10.0));
    window.send(key(U'v', false, false, false, 10.5));
    EXPECT_EQ(cursor(), "/w/avocado");
    window.send(key(U'b', false, false, false, 12.0)); // more than a second later
    EXPECT_EQ(window.focused_view().type_ahead, "b");
    EXPECT_EQ(cursor(), "/w/banana");
    window.send(key(U'a', false, false, false, 12.2)); // "ba" still matches
    window.send(key(U'l', false, false, false, 12.3)); // "bal" does not: "l" alone, which matches nothing
    EXPECT_EQ(window.focused_view().type_ahead, "l");
    EXPECT_EQ(cursor(), "/w/banana");
    window.send(key(U'\t', false, false, false, 12.4)); // not printable
    window.send(key(char32_t{0x85}, false, false, false, 12.4));
    EXPECT_EQ(window.focused_view().type_ahead, "l");

    window.send({ScreenCommand::Refresh{}}); // a new request empties it
    EXPECT_EQ(window.focused_view().type_ahead, "");
}

TEST(ScreenKeys, InlineRename) {
    FakeWindow window = window_with_selection();
    const auto rename = [&] { return window.focused_view().rename; };

    // Only the selected cursor row of a current view can be renamed.
    window.send({ScreenCommand::SelectRow{1, false, true}}); // toggled off, cursor stays
    window.send({ScreenCommand::BeginRename{}});
    EXPECT_EQ(rename(), std::nullopt);
    window.send({ScreenCommand::SelectRow{1, false, false}});
    window.send(key(NamedKey::f2));
    EXPECT_EQ(rename(), (RenameState{"/home/u/a.txt", "a.txt"}));

    // While renaming only Enter and Escape count.
    EXPECT_EQ(describe(window.send(key(NamedKey::delete_))), Lines{});
    window.send({ScreenCommand::SetRenameText{"x/y"}});
    EXPECT_EQ(describe(window.send(key(NamedKey::enter))), Lines{}); // refused: stays open
    EXPECT_EQ(rename(), (RenameState{"/home/u/a.txt", "x/y"}));
    window.send({ScreenCommand::SetRenameText{"a.txt"}});
    EXPECT_EQ(describe(window.send({ScreenCommand::CommitRename{}})), Lines{}); // unchanged: simply ends
    EXPECT_EQ(rename(), std::nullopt);

    window.send({ScreenCommand::BeginRename{}});
    window.send({ScreenCommand::SetRenameText{"c.txt"}});
    EXPECT_EQ(describe(window.send(key(NamedKey::enter))), (Lines{"rename [/home/u/a.txt] as [c.txt]"}));
    EXPECT_EQ(rename(), std::nullopt);

    window.send({ScreenCommand::BeginRename{}});
    window.send(key(NamedKey::escape));
    EXPECT_EQ(rename(), std::nullopt);
    window.send({ScreenCommand::SetRenameText{"dropped"}});
    EXPECT_EQ(rename(), std::nullopt);

    // Not while the view holds another place than the tab shows.
    window.send({ScreenCommand::Navigate{folder("/tmp")}});
    window.send({ScreenCommand::BeginRename{}});
    EXPECT_EQ(rename(), std::nullopt);
}

TEST(ScreenKeys, ClipboardPasteAndDelete) {
    FakeWindow window = window_with_selection();
    window.disk["Trash"] = {file("/trash/old.txt")};

    EXPECT_EQ(describe(window.send({ScreenCommand::Cut{}})), (Lines{"clipboard cut [/home/u/a.txt]"}));
    window.settle({ScreenCommand::Navigate{folder("/tmp")}});
    EXPECT_EQ(describe(window.send(key(U'v', false, true))), (Lines{"move [/home/u/a.txt] -> /tmp conflict 1"}));
    EXPECT_EQ(describe(window.send({ScreenCommand::Paste{2}})), (Lines{"move [/home/u/a.txt] -> /tmp conflict 2"}));
    EXPECT_TRUE(window.screen.clipboard); // kept after a cut until the move reports it removed

    // Nothing is selected: copy and delete do nothing, the clipboard stays.
    EXPECT_EQ(describe(window.send({ScreenCommand::Copy{}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::DeleteSelection{}})), Lines{});
    EXPECT_TRUE(window.screen.clipboard->cut);

    for (const Location& place : {Location{Location::Recent{}}, Location{Location::Shared{}},
                                  Location{Location::Tag{"red"}}, Location{Location::Trash{}}}) {
        window.settle({ScreenCommand::Navigate{place}});
        EXPECT_EQ(describe(window.send({ScreenCommand::Paste{0}})), Lines{}) << describe(place);
    }
    // In the Trash a delete is permanent and must be confirmed.
    window.send({ScreenCommand::SelectRow{0, false, false}});
    EXPECT_EQ(describe(window.send({ScreenCommand::DeleteSelection{}})), (Lines{"confirm-delete [/trash/old.txt]"}));
    // While another place is on its way the old rows are not acted on.
    window.send({ScreenCommand::Navigate{folder("/tmp")}});
    EXPECT_EQ(describe(window.send({ScreenCommand::DeleteSelection{}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::Copy{}})), Lines{});

    window.send({ScreenCommand::SetClipboard{{}, false}});
    EXPECT_EQ(window.screen.clipboard, std::nullopt);
    EXPECT_EQ(describe(window.send({ScreenCommand::TransferItems{{}, "/tmp", true, 0}})), Lines{});
    EXPECT_EQ(describe(window.send({ScreenCommand::TransferItems{{"/a", "/b"}, "/tmp", true, 1}})),
              (Lines{"copy [/a,/b] -> /tmp conflict 1"}));
    EXPECT_EQ(describe(window.send({ScreenCommand::TransferItems{{"/a"}, "/tmp", false, 2}})),
              (Lines{"move [/a] -> /tmp conflict 2"}));
}

TEST(ScreenKeys, ActivatingRowsOpensFilesAndEntersFolders) {
    FakeWindow window = window_with_selection();
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateRow{2}})), (Lines{"open /home/u/b.txt"}));
    EXPECT_EQ(window.screen.active_tab_snapshot(), (Lines{"/home/u/b.txt"}));
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateRow{3}})), Lines{});
    window.send({ScreenCommand::SelectRow{0, true, false}}); // docs to b.txt
    // Several selected: the files open, the folder does not.
    EXPECT_EQ(describe(window.send(key(NamedKey::enter))), (Lines{"open /home/u/a.txt", "open /home/u/b.txt"}));
    EXPECT_EQ(describe(window.send({ScreenCommand::ActivateRow{0}})),
              (Lines{"load /home/u/docs tab1 #3", "save-workspace"}));
}

TEST(ScreenKeys, NamedKeysFromPlatformNames) {
    EXPECT_EQ(named_key_from_name("pagedown"), NamedKey::pagedown);
    EXPECT_EQ(named_key_from_name("delete"), NamedKey::delete_);
    EXPECT_EQ(named_key_from_name("f5"), NamedKey::f5);
    EXPECT_EQ(named_key_from_name("Up"), std::nullopt);
    EXPECT_EQ(named_key_from_name("tab"), std::nullopt);
}

} // namespace
} // namespace vorna::core
