// The context commands over real folders: aliases, permissions, Copy Path,
// pasting into a folder, and the reducer commands the menus send.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/stores/shelf.h"
#include "core/workspace/saved_workspaces.h"
#include "platform/desktop/share_files.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/explorer/effects.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

std::string link_target(const std::filesystem::path& link) {
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string();
}

class ContextCommandsTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    kelv::Entity<ExplorerView> view;
    std::filesystem::path place = [this] {
        temp.make_folder("place/sub");
        temp.write_file("place/a.txt", "a");
        temp.write_file("place/b.txt", "b");
        temp.write_file("place/c.txt", "c");
        return temp / "place";
    }();

    void select(const Strings& names) {
        const Strings rows = h.row_names(view);
        bool first = true;
        for (const std::string& name : names) {
            const auto at = std::find(rows.begin(), rows.end(), name);
            ASSERT_NE(at, rows.end()) << name;
            h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(at - rows.begin()),
                                                              .toggle = !first}});
            first = false;
        }
    }
    void run(core::ContextCommand command, ContextMenuTarget target = ContextMenuTarget::Items) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { run_context_command(v, command, target, cx); });
    }
    std::optional<std::string> clipboard_text() {
        const auto item = h.t.platform().read_from_clipboard();
        return item ? item->text() : std::nullopt;
    }
    std::string p(std::string_view name) const { return (place / name).string(); }
};

TEST_F(ContextCommandsTest, CopyPathPutsOnePathALineOrTheFolderOrTheSidebarPlace) {
    view = h.open(place.string());
    select({"a.txt", "b.txt", "c.txt"});
    run(core::ContextCommand::CopyPath);
    EXPECT_EQ(clipboard_text(), p("a.txt") + "\n" + p("b.txt") + "\n" + p("c.txt"));

    h.dispatch(view, {core::ScreenCommand::KeyPressed{.key = core::NamedKey::escape}});
    ASSERT_TRUE(h.read(view).screen.active_tab_snapshot().empty());
    run(core::ContextCommand::CopyPath);
    EXPECT_EQ(clipboard_text(), place.string());

    run(core::ContextCommand::CopyPath, ContextMenuTarget::sidebar_place("/srv/x"));
    EXPECT_EQ(clipboard_text(), "/srv/x");
}

TEST_F(ContextCommandsTest, MakeAliasCreatesTheLinkAndSelectsItOnceListed) {
    view = h.open(place.string());
    select({"a.txt"});
    run(core::ContextCommand::MakeAlias);
    EXPECT_EQ(link_target(place / "a.txt alias"), p("a.txt"));
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{p("a.txt alias")});
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ContextCommandsTest, PasteItemsIntoAFolderMovesACutThere) {
    view = h.open(place.string());
    select({"a.txt", "b.txt"});
    run(core::ContextCommand::CutFiles);
    select({"sub"});
    run(core::ContextCommand::PasteIntoFolder);
    h.t.run_until_parked();
    EXPECT_TRUE(std::filesystem::exists(place / "sub/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(place / "sub/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(place / "a.txt"));
    EXPECT_FALSE(h.read(view).effects->pending_operation) << "the redirection lasts one paste";
}

TEST_F(ContextCommandsTest, CommandsWithoutWhatTheyNeedDoNothing) {
    view = h.open(place.string());
    const ExplorerView& v = h.read(view);
    for (core::ContextCommand command : {core::ContextCommand(core::ContextCommand::MakeAlias),
                                         core::ContextCommand(core::ContextCommand::OpenInNewTab),
                                         core::ContextCommand(core::ContextCommand::CloseTab),
                                         core::ContextCommand::set_permission(0, 2),
                                         core::ContextCommand(core::ContextCommand::AddTags)}) {
        run(command);
        EXPECT_FALSE(v.sheet) << int(command.code);
        EXPECT_EQ(v.focused_pane().tabs.size(), 1U);
    }
    EXPECT_EQ(h.row_names(view), (Strings{"sub", "a.txt", "b.txt", "c.txt"}));
}

TEST_F(ContextCommandsTest, HidingReportsEveryItemAsUnsupported) {
    view = h.open(place.string());
    select({"a.txt", "b.txt"});
    run(core::ContextCommand::Hide);
    ASSERT_TRUE(h.read(view).sheet);
    const auto& message = h.read(view).sheet->get<sheet::Message>();
    EXPECT_EQ(message.title, "Some items could not be hidden");
    EXPECT_EQ(message.detail, "a.txt: This storage does not support the operation.\nb.txt: This storage does not support "
                              "the operation.");
}

TEST_F(ContextCommandsTest, ShareStopsOnAnyRefusalAndPacksFoldersBeforeMailing) {
    // The desktop's mail tool is a script that writes down what it was given.
    const std::filesystem::path bin = temp.make_folder("bin");
    const std::string mailed_file = (temp / "mailed").string();
    temp.write_file("bin/xdg-email", "#!/bin/sh\necho \"$@\" > \"" + mailed_file + ".tmp\"\n/bin/mv \"" + mailed_file +
                                         ".tmp\" \"" + mailed_file + "\"\n");
    std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
    ScopedEnv path{"PATH", bin.string() + ":/usr/bin:/bin"};
    ScopedEnv tmp{"TMPDIR", temp.make_folder("tmp").string()};
    for (int i = 0; i < 8; ++i) temp.write_file("place/gone" + std::to_string(i), "x");
    view = h.open(place.string());

    // Eight items gone since they were selected, one still there: nothing is shared.
    Strings chosen{"a.txt"};
    for (int i = 0; i < 8; ++i) chosen.push_back("gone" + std::to_string(i));
    select(chosen);
    for (int i = 0; i < 8; ++i) std::filesystem::remove(place / ("gone" + std::to_string(i)));
    run(core::ContextCommand::Share);
    ASSERT_TRUE(h.read(view).sheet);
    const auto& refused = h.read(view).sheet->get<sheet::Message>();
    EXPECT_EQ(refused.title, "Sharing stopped because some items cannot be shared");
    EXPECT_EQ(refused.detail, "gone0: The item could not be found.\ngone1: The item could not be found.\n"
                              "gone2: The item could not be found.\ngone3: The item could not be found.\n"
                              "gone4: The item could not be found.\ngone5: The item could not be found.\nand 2 more");
    EXPECT_FALSE(std::filesystem::exists(temp / "mailed"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.t.run_until_parked();

    // One folder: packed under its own name in a private share folder, then mailed.
    temp.write_file("place/sub/inner.txt", "inner");
    select({"sub"});
    run(core::ContextCommand::Share);
    h.t.run_until_parked();
    const std::string mailed = vorna::testing::wait_for_file(temp / "mailed");
    std::vector<std::filesystem::path> shares;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "tmp")) shares.push_back(entry.path());
    ASSERT_EQ(shares.size(), 1U);
    EXPECT_TRUE(shares[0].filename().string().starts_with("vorna-share-"));
    EXPECT_EQ(std::filesystem::status(shares[0]).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_EQ(mailed, "--attach " + (shares[0] / "sub.zip").string() + "\n");
    EXPECT_FALSE(h.read(view).sheet);
    // The window looks at the mail program's outcome now and then: a success says nothing.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        h.t.advance_clock(std::chrono::milliseconds(600));
    }
    EXPECT_FALSE(h.read(view).sheet);

    // The folder stays while the mail program may read it, and goes when the program ends.
    platform::remove_share_folders();
    EXPECT_FALSE(std::filesystem::exists(shares[0]));
}

// The mail composer is a script that answers by the name of the first file:
// "wait" fails once the test writes to a pipe, "fail" fails at once, "never"
// stays open, anything else succeeds.
class ShareOutcomeTest : public ContextCommandsTest {
  protected:
    std::filesystem::path gate = temp / "gate";
    std::filesystem::path never_pid = temp / "never-pid";
    ScopedEnv path{"PATH", [this] {
                       const std::filesystem::path bin = temp.make_folder("bin");
                       EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
                       temp.write_file("bin/xdg-email", "#!/bin/sh\ncase \"$2\" in\n"
                                                        "*/wait) read line < '" +
                                                            gate.string() +
                                                            "'; echo first >&2; exit 1;;\n"
                                                            "*/fail) echo second >&2; exit 1;;\n"
                                                            "*/never) echo $$ > '" +
                                                            never_pid.string() + ".tmp'; /bin/mv '" +
                                                            never_pid.string() + ".tmp' '" + never_pid.string() +
                                                            "'; exec sleep 600;;\n"
                                                            "esac\nexit 0\n");
                       std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
                       return bin.string() + ":/usr/bin:/bin";
                   }()};

    void share(const std::string& name) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { share_paths(v, {"/shared/" + name}, cx); });
    }
    // Lets the window's polls run until `done` holds (false after a long while).
    template <class F> bool poll_until(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h.t.advance_clock(std::chrono::milliseconds(400));
            h.t.run_until_parked();
        }
        return true;
    }
    std::string message_detail() {
        const auto& sheet = h.read(view).sheet;
        return sheet ? sheet->get<sheet::Message>().title + ": " + sheet->get<sheet::Message>().detail : "";
    }
};

TEST_F(ShareOutcomeTest, ASecondShareReplacesTheFirstsAnswerAndAFinishedShareIsNoLongerPolled) {
    view = h.open(place.string());
    share("wait");
    ASSERT_TRUE(h.read(view).commands->share_outcome) << "the first composer is still open";
    share("fail");
    {
        std::ofstream release(gate);
        release << "go\n";
    }
    ASSERT_TRUE(poll_until([&] { return h.read(view).sheet.has_value(); }));
    EXPECT_EQ(message_detail(), "Could not share: Could not open the mail window. (exit status: 1) second");
    EXPECT_FALSE(h.read(view).commands->share_outcome) << "the answer was read once";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    for (int i = 0; i < 10; ++i)
        h.t.advance_clock(std::chrono::milliseconds(400));
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheet) << "the first share's failure is never shown";

    // A composer that succeeds: its poll ends without a word.
    share("ok");
    ASSERT_TRUE(poll_until([&] { return !h.read(view).commands->share_outcome; }));
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ShareOutcomeTest, AComposerThatStaysOpenIsPolledUntilItEnds) {
    view = h.open(place.string());
    share("never");
    const std::string pid = vorna::testing::wait_for_file(never_pid);
    for (int i = 0; i < 10; ++i) {
        h.t.advance_clock(std::chrono::milliseconds(400));
        h.t.run_until_parked();
    }
    EXPECT_TRUE(h.read(view).commands->share_outcome);
    EXPECT_FALSE(h.read(view).sheet);
    ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
    ASSERT_TRUE(poll_until([&] { return h.read(view).sheet.has_value(); }));
    EXPECT_TRUE(message_detail().starts_with("Could not share: Could not open the mail window.")) << message_detail();
    EXPECT_FALSE(h.read(view).commands->share_outcome);
}

TEST_F(ShareOutcomeTest, WithoutItsWindowTheShareWindowCannotOpen) {
    view = h.open(place.string());
    h.t.app().close_window(h.last_window);
    h.t.run_until_parked();
    share("ok");
    EXPECT_EQ(message_detail(), "Could not share: The share window could not be opened.");
    EXPECT_FALSE(h.read(view).commands->share_outcome);
}

TEST_F(ContextCommandsTest, OpenInTerminalStartsOneInTheFolderOrSaysWhyNot) {
    const std::filesystem::path bin = temp.make_folder("bin");
    ScopedEnv path{"PATH", bin.string()};
    view = h.open(place.string());
    select({"sub"});
    run(core::ContextCommand::OpenInTerminal);
    ASSERT_TRUE(h.read(view).sheet) << "no terminal anywhere on the path";
    EXPECT_EQ(h.read(view).sheet->get<sheet::Message>().title, "Could not open the terminal");
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });

    const std::string started_in = (temp / "started-in").string();
    temp.write_file("bin/x-terminal-emulator", "#!/bin/sh\npwd > \"" + started_in + ".tmp\"\n/bin/mv \"" + started_in +
                                                   ".tmp\" \"" + started_in + "\"\n");
    std::filesystem::permissions(bin / "x-terminal-emulator", std::filesystem::perms::owner_all);
    run(core::ContextCommand::OpenInTerminal);
    EXPECT_EQ(vorna::testing::wait_for_file(temp / "started-in"), p("sub") + "\n");
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ContextCommandsTest, NewFromTemplateCopiesThePickedFileAndAsksForItsName) {
    const std::string chosen = temp.write_file("templates/Letter.odt", "letter").string();
    view = h.open(place.string());
    h.t.platform().next_paths_answer = std::optional<std::vector<std::filesystem::path>>{{chosen}};
    run(core::ContextCommand::NewFromTemplate);
    h.t.run_until_parked();
    EXPECT_EQ(vorna::testing::read_file(place / "Letter.odt"), "letter");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_EQ(h.read(view).sheet->get<sheet::Rename>().paths, Strings{p("Letter.odt")});

    // Nothing picked: nothing happens.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    h.t.platform().next_paths_answer = std::optional<std::vector<std::filesystem::path>>{};
    run(core::ContextCommand::NewFromTemplate);
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ContextCommandsTest, NewFromTemplateTakesAFreeNameSaysWhyACopyFailedAndDoesNothingInTheTrash) {
    view = h.open(place.string());
    auto choose = [&](const std::filesystem::path& chosen) {
        h.t.platform().next_paths_answer = std::optional<std::vector<std::filesystem::path>>{{chosen}};
        run(core::ContextCommand::NewFromTemplate);
        h.t.run_until_parked();
    };

    // The folder has an a.txt already: the copy takes the next free name and is renamed from there.
    choose(temp.write_file("templates/a.txt", "template"));
    EXPECT_EQ(vorna::testing::read_file(place / "a (2).txt"), "template");
    EXPECT_EQ(vorna::testing::read_file(place / "a.txt"), "a");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_EQ(h.read(view).sheet->get<sheet::Rename>().paths, Strings{p("a (2).txt")});
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{p("a (2).txt")}) << "the new item is selected";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });

    // A folder is no template: the message says so and no Rename opens.
    choose(temp.make_folder("templates/kit"));
    ASSERT_TRUE(h.read(view).sheet);
    const auto& refused = h.read(view).sheet->get<sheet::Message>();
    EXPECT_EQ(refused.title, "Could not create the item");
    EXPECT_EQ(refused.detail, "Only files can be used as templates.");
    EXPECT_FALSE(std::filesystem::exists(place / "kit"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });

    // The Trash is no folder to create in: no picker asks, so its answer is never used.
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    choose(temp.write_file("templates/b.txt", "b"));
    EXPECT_FALSE(h.read(view).sheet);
    EXPECT_EQ(vorna::testing::read_file(place / "b.txt"), "b") << "nothing was copied anywhere";
    EXPECT_FALSE(std::filesystem::exists(place / "b (2).txt"));
}

TEST_F(ContextCommandsTest, TheShelfTakesItemsOnceAndGivesUpItsChosenOnes) {
    const std::filesystem::path shelf_file = temp / "data/explorer/shelf.json";
    view = h.open(place.string());
    select({"a.txt", "b.txt"});
    run(core::ContextCommand::AddToShelf);
    EXPECT_EQ(h.read(view).sheets->notice, "2 items were added to the shelf.");
    run(core::ContextCommand::AddToShelf);
    EXPECT_EQ(h.read(view).sheets->notice, "The item is already on the shelf.");
    EXPECT_EQ(core::load_shelf(shelf_file), (Strings{p("a.txt"), p("b.txt")}));

    // Opening the shelf drops what is gone and starts with nothing chosen.
    std::filesystem::remove(place / "b.txt");
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.shelf->shelf_selection = {p("b.txt")}; });
    run(core::ContextCommand::ShowFileShelf);
    EXPECT_EQ(core::load_shelf(shelf_file), Strings{p("a.txt")});
    EXPECT_TRUE(h.read(view).shelf->shelf_selection.empty());

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.shelf->shelf_selection = {p("a.txt")};
        remove_shelf_selection(v, cx);
    });
    EXPECT_TRUE(h.read(view).shelf_files.empty());
    EXPECT_TRUE(core::load_shelf(shelf_file).empty());
    // A second removal finds nothing chosen and still writes the shelf.
    std::filesystem::remove(shelf_file);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { remove_shelf_selection(v, cx); });
    EXPECT_TRUE(std::filesystem::exists(shelf_file));
    h.t.advance_clock(std::chrono::seconds(5)); // the notices' time runs out
}

TEST_F(ContextCommandsTest, FavoritesAreReadAfreshChangedByPathAndRewrittenEvenWhenNothingChanged) {
    const std::filesystem::path file = temp / "data/explorer/favorites.json";
    temp.make_folder("place/other");
    const std::string sub = p("sub"), other = p("other");
    const auto json = [](const Strings& folders) {
        std::string text = "{\"folders\":[";
        for (const std::string& folder : folders) text += (text.back() == '[' ? "\"" : ",\"") + folder + "\"";
        return text + "]}";
    };
    const auto pretty = [](const Strings& folders) {
        std::string text = "{\n  \"folders\": [";
        for (const std::string& folder : folders) text += (text.back() == '[' ? "\n    \"" : ",\n    \"") + folder + "\"";
        return text + (folders.empty() ? "]\n}" : "\n  ]\n}");
    };
    struct Case {
        std::string name;
        std::optional<std::string> stored; // none: no file
        Strings window;                    // the window's list before the change
        std::string folder;
        bool add;
        Strings after; // the file (written pretty) and the window's list
    };
    const Case cases[] = {
        {"missing file: the window's list, then the folder", std::nullopt, {sub, sub + "/"}, other, true, {sub, other}},
        {"trailing separator adds nothing", json({sub}), {}, sub + "/", true, {sub}},
        {"trailing separator removes", json({sub}), {}, sub + "//", false, {}},
        {"duplicates go with the next change", json({sub, sub, other}), {}, "/no/favourite", false, {sub, other}},
        {"file read afresh: another window's favourite stays", json({other}), {sub}, sub, true, {other, sub}},
    };
    view = h.open(place.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (c.stored) temp.write_file("data/explorer/favorites.json", *c.stored);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.favorite_paths = c.window;
            set_favorite(v, c.folder, c.add, cx);
        });
        EXPECT_EQ(vorna::testing::read_file(file), pretty(c.after)) << "written even when nothing changed";
        EXPECT_EQ(h.read(view).favorite_paths, c.after);
        EXPECT_FALSE(h.read(view).sheet);
    }

    // Only a folder itself can be added: a file, a link to a folder, a missing path.
    ASSERT_EQ(::symlink(sub.c_str(), p("link").c_str()), 0);
    temp.write_file("data/explorer/favorites.json", json({sub}));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.favorite_paths = {sub}; });
    for (const std::string& refused : {p("a.txt"), p("link"), p("gone")}) {
        SCOPED_TRACE(refused);
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { set_favorite(v, refused, true, cx); });
        const auto* message = h.read(view).sheet ? h.read(view).sheet->get_if<sheet::Message>() : nullptr;
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->title, "Could Not Add to Favorites");
        EXPECT_EQ(message->detail, "Choose a folder.");
        EXPECT_EQ(vorna::testing::read_file(file), json({sub})) << "nothing written";
        EXPECT_EQ(h.read(view).favorite_paths, Strings{sub});
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }

    // Without a data folder the window's list changes the same way in memory.
    std::filesystem::remove(file);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.services.data_folder.reset();
        v.favorite_paths = {sub, sub + "/"};
        set_favorite(v, sub + "/", true, cx);
    });
    EXPECT_EQ(h.read(view).favorite_paths, Strings{sub});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { set_favorite(v, p("a.txt"), true, cx); });
    EXPECT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::Message>());
    EXPECT_EQ(h.read(view).favorite_paths, Strings{sub});
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        close_sheet(v, cx);
        set_favorite(v, sub, false, cx);
    });
    EXPECT_TRUE(h.read(view).favorite_paths.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ContextCommandsTest, DeletingASavedWorkspaceRewritesTheFileOrSaysWhyNot) {
    const std::filesystem::path store = core::saved_workspaces_path(temp / "data");
    core::SavedWorkspaces saved;
    saved.add("Keep", core::ExplorerWorkspace::make(core::Location{core::Location::Folder{place.string()}}));
    saved.add("Drop", core::ExplorerWorkspace::make(core::Location{core::Location::Folder{place.string()}}));
    std::filesystem::create_directories(store.parent_path());
    ASSERT_TRUE(core::save_saved_workspaces(saved, store));
    view = h.open(place.string());

    run(core::ContextCommand::delete_saved_workspace(2));
    EXPECT_EQ(core::load_saved_workspaces(store)->names(), Strings{"Keep"});
    EXPECT_EQ(h.read(view).saved_workspaces.names(), Strings{"Keep"});
    EXPECT_FALSE(h.read(view).sheet);

    // The store's folder taken by a file: a message, and the window's copy stays.
    std::filesystem::remove_all(store.parent_path());
    temp.write_file("data/explorer", "not a folder");
    run(core::ContextCommand::delete_saved_workspace(1));
    const auto* message = h.read(view).sheet ? h.read(view).sheet->get_if<sheet::Message>() : nullptr;
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->title, "Could Not Delete Workspace");
    EXPECT_FALSE(message->detail.empty());
    EXPECT_EQ(h.read(view).saved_workspaces.names(), Strings{"Keep"});
}

TEST_F(ContextCommandsTest, TabCommandsActOnTheTabOfTheMenu) {
    view = h.open(place.string());
    for (int i = 0; i < 3; ++i) h.dispatch(view, {core::ScreenCommand::NewTab{}});
    run(core::ContextCommand::CloseTabsToRight, ContextMenuTarget::tab_at(0, 1));
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 2U);
    run(core::ContextCommand::CloseTab, ContextMenuTarget::Items);
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 2U) << "Close Tab of another target does nothing";
    run(core::ContextCommand::CloseOtherTabs, ContextMenuTarget::tab_at(0, 0));
    EXPECT_EQ(h.read(view).focused_pane().tabs.size(), 1U);
}

} // namespace
} // namespace vorna::ui
