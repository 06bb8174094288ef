// The sheets on the kelv test platform over real folders: what the overlay
// shows, what their fields start with, and what accepting them does on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>

#include "base/unique_fd.h"
#include "core/text/text_ids.h"
#include "core/store/json_store.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/compress_sheet.h"
#include "ui/sheets/conflict_sheet.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/file_shelf_sheet.h"
#include "ui/sheets/folder_color_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class SheetsTest : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};

    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    void key(std::string_view stroke) { h.t.key(h.last_window, stroke); }
    void open(const kelv::Entity<ExplorerView>& view, Sheet sheet) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, std::move(sheet), cx); });
    }
    void set_field(const kelv::Entity<ExplorerView>& view, std::size_t slot, std::string text) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.sheets->sheet_inputs.at(slot)->set_text(std::move(text));
            cx.notify();
        });
    }
    void confirm(const kelv::Entity<ExplorerView>& view) {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    }
    bool sheet_open(const kelv::Entity<ExplorerView>& view) { return h.read(view).sheet.has_value(); }
};

TEST_F(SheetsTest, TheScrimExistsExactlyWhileACardIsShownAndStopsThePointer) {
    temp.write_file("home/a.txt", "a");
    auto view = h.open(home.string());
    EXPECT_FALSE(shown("dialog-scrim"));

    open(view, Sheet{sheet::Message{"Title", ""}});
    ASSERT_TRUE(shown("dialog-scrim"));
    EXPECT_TRUE(shown("message-detail")) << "an empty detail keeps its text element";
    // Assistive technology (and the accessibility dump) sees a modal dialog.
    const kelv::AccessibilityNode* dialog = h.t.platform_window(h.last_window).accessibility_node("dialog-scrim");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role, "dialog");
    EXPECT_EQ(dialog->states, std::vector<std::string>{"modal"});
    // A press on the dimmed area beside the card reaches nothing beneath.
    h.t.click(h.last_window, {5, 300});
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Message>());
    EXPECT_TRUE(h.read(view).screen.active_tab_snapshot().empty()) << "no row was selected under the scrim";

    key("enter");
    EXPECT_FALSE(sheet_open(view)) << "Enter closes a message";
    EXPECT_FALSE(shown("dialog-scrim"));

}

// A sheet is never an invisible modal: each shows its card with a button that closes it.
TEST_F(SheetsTest, SheetsShowACardWithAButtonThatClosesThem) {
    temp.write_file("home/a.txt", "a");
    auto view = h.open(home.string());
    const std::string item = (home / "a.txt").string();
    const struct {
        Sheet sheet;
        std::string_view close;
    } cases[] = {
        {Sheet{sheet::Compress{{item}, home.string()}}, "dialog-cancel"},
        {Sheet{sheet::QuickLook{item}}, "quick-close"},
        {Sheet{sheet::FileShelf{}}, "shelf-close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet.name());
        open(view, c.sheet);
        ASSERT_TRUE(shown("dialog-scrim"));
        ASSERT_TRUE(shown(c.close));
        click(c.close);
        EXPECT_FALSE(sheet_open(view));
        EXPECT_FALSE(shown("dialog-scrim"));
    }
    // Escape closes them as it closes every sheet.
    open(view, Sheet{sheet::QuickLook{item}});
    key("escape");
    EXPECT_FALSE(sheet_open(view));
}

TEST_F(SheetsTest, CustomizeFolderChecksTheCurrentLabelAndARowSetsItAndCloses) {
    temp.make_folder("home/box");
    const std::string box = (home / "box").string();
    auto view = h.open(home.string());
    // No folder to customise: nothing is drawn, and Escape still closes the sheet.
    open(view, Sheet{sheet::CustomizeFolder{}});
    EXPECT_FALSE(shown("dialog-scrim"));
    key("escape");
    EXPECT_FALSE(sheet_open(view));

    const auto checked = [&](std::string_view id) {
        const kelv::AccessibilityNode* row = h.t.platform_window(h.last_window).accessibility_node(id);
        return row != nullptr && row->states == std::vector<std::string>{"checked"};
    };
    const auto customise = [&] {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.sheets->customized_folder = box;
            open_sheet(v, Sheet{sheet::CustomizeFolder{}}, cx);
        });
    };
    struct Step {
        std::string_view click;
        std::optional<core::FolderColor> label;
        std::string_view checked_next; // the one checked row when the sheet opens again
    };
    const Step steps[] = {
        {"folder-color:green", core::FolderColor::green, "folder-color:green"},
        {"folder-color:green", core::FolderColor::green, "folder-color:green"}, // the checked row again
        {"folder-color:red", core::FolderColor::red, "folder-color:red"},
        {"folder-color:default", std::nullopt, "folder-color:default"},
        {"folder-style-close", std::nullopt, "folder-color:default"},
    };
    customise();
    EXPECT_TRUE(checked("folder-color:default")) << "a folder without a label";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        click(step.click);
        EXPECT_FALSE(sheet_open(view));
        EXPECT_EQ(folder_color_of(box), step.label);
        customise();
        for (std::string_view row : {"folder-color:default", "folder-color:gray", "folder-color:green",
                                     "folder-color:purple", "folder-color:blue", "folder-color:yellow",
                                     "folder-color:orange", "folder-color:red"}) {
            EXPECT_EQ(checked(row), row == step.checked_next) << row;
        }
    }
}

// A folder path ending in separators still names the folder in the message.
TEST_F(SheetsTest, CustomizeFolderNamesAFolderGivenWithATrailingSlash) {
    temp.make_folder("home/box");
    auto view = h.open(home.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sheets->customized_folder = (home / "box").string() + "//";
        open_sheet(v, Sheet{sheet::CustomizeFolder{}}, cx);
    });
    const auto& nodes = h.t.platform_window(h.last_window).accessibility_tree().nodes;
    EXPECT_TRUE(std::ranges::any_of(nodes, [](const auto& n) { return n.role == "note" && n.label == "box"; }));
}

TEST_F(SheetsTest, KeysOnSheets) {
    auto view = h.open(home.string());
    // Escape closes every sheet; Space types into a field; Enter in a field confirms its sheet.
    open(view, Sheet{sheet::SaveWorkspace{}});
    key("space");
    EXPECT_TRUE(h.read(view).sheet->is<sheet::SaveWorkspace>());
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), " ");
    key("escape");
    EXPECT_FALSE(sheet_open(view));

    open(view, Sheet{sheet::EmptyTrash{}});
    key("enter");
    EXPECT_TRUE(h.read(view).sheet->is<sheet::EmptyTrash>()) << "Enter never confirms a deletion";
    click("dialog-cancel");
    EXPECT_FALSE(sheet_open(view));
}

TEST_F(SheetsTest, TheFirstFieldStartsWithTheNamesStemSelected) {
    struct Case {
        std::string_view name;
        bool folder;
        std::size_t end;
    };
    const Case cases[] = {{"report.final.pdf", false, 12}, {".bashrc", false, 7}, {"old.site", true, 8}, {"README", false, 6}};
    for (const Case& c : cases) EXPECT_EQ(rename_selection_end(c.name, c.folder), c.end) << c.name;

    temp.write_file("home/report.final.pdf", "x");
    auto view = h.open(home.string());
    open(view, Sheet{sheet::Rename{{(home / "report.final.pdf").string()}}});
    const kelv::TextInputHandle& input = *h.read(view).sheets->sheet_inputs[0];
    EXPECT_EQ(input.text(), "report.final.pdf");
    EXPECT_EQ(input.selection().start, 0u);
    EXPECT_EQ(input.selection().end, 12u);
    EXPECT_TRUE(input.focus_handle().is_focused(h.t.window(h.last_window)));

    // New Folder starts with its name typed and selected, so typing replaces it.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    open(view, Sheet{sheet::NewFolder{}});
    h.t.type_text(h.last_window, "Reports");
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "Reports");
}

TEST_F(SheetsTest, NewFolderNumbersPastAnythingAndRefusesUnusableNames) {
    temp.make_folder("home/New Folder");
    temp.make_folder("home/New Folder (2)");
    temp.make_folder("home/a.b");
    temp.make_folder("home/.cache");
    temp.write_file("home/taken", "a file of the name");
    auto view = h.open(home.string());
    struct Case {
        std::string typed;
        std::optional<std::string> made; // none: refused
    };
    const Case cases[] = {{"New Folder", "New Folder (3)"}, {"a.b", "a (2).b"}, {".cache", ".cache (2)"},
                          {"taken", "taken (2)"},           {"trail ", "trail"},  {"con", std::nullopt},
                          {"name.", std::nullopt}};
    for (const Case& c : cases) {
        open(view, Sheet{sheet::NewFolder{}});
        set_field(view, 0, c.typed);
        confirm(view);
        if (!c.made) {
            EXPECT_TRUE(sheet_open(view)) << c.typed;
            EXPECT_EQ(h.read(view).sheets->sheet_error, "This name cannot be used.") << c.typed;
            EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), c.typed) << "the typed name stays";
            EXPECT_TRUE(shown("sheet-error"));
            h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
            continue;
        }
        EXPECT_FALSE(sheet_open(view)) << c.typed;
        EXPECT_TRUE(fs::is_directory(home / *c.made)) << c.typed;
        // Hidden items are not listed, so only a visible new folder can be selected.
        if (!c.made->starts_with(".")) {
            EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), std::vector<std::string>{(home / *c.made).string()})
                << "the new folder is selected";
        }
    }
    // Blank: the confirm button is off and Enter does nothing.
    open(view, Sheet{sheet::NewFolder{}});
    set_field(view, 0, "   ");
    click("dialog-confirm");
    key("enter");
    EXPECT_TRUE(h.read(view).sheet->is<sheet::NewFolder>());
}

TEST_F(SheetsTest, SaveWorkspaceCollapsesTheNameAndStaysOpenOnFailure) {
    auto view = h.open(home.string());
    open(view, Sheet{sheet::SaveWorkspace{}});
    set_field(view, 0, "  My   work  ");
    confirm(view);
    EXPECT_FALSE(sheet_open(view));
    EXPECT_EQ(h.read(view).saved_workspaces.names(), std::vector<std::string>{"My work"});

    open(view, Sheet{sheet::SaveWorkspace{}});
    set_field(view, 0, "  ");
    confirm(view);
    EXPECT_EQ(h.read(view).sheets->sheet_error, "Enter a workspace name.");

    // The store cannot be written: the reason shows and the name stays typed.
    fs::remove_all(temp / "data" / "explorer");
    temp.write_file("data/explorer", "not a folder");
    set_field(view, 0, "Other");
    confirm(view);
    ASSERT_TRUE(sheet_open(view));
    EXPECT_TRUE(h.read(view).sheets->sheet_error->starts_with("Could not save the workspace: "))
        << *h.read(view).sheets->sheet_error;
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "Other");
}

TEST_F(SheetsTest, SaveWorkspaceRefusesTabsOnlyOnSharesAndALockAnotherWindowHoldsTooLong) {
    const fs::path share = temp.make_folder("share");
    temp.make_folder("share/one");
    h.services.on_remote_place = [share](const core::Location& location) {
        const auto* folder = std::get_if<core::Location::Folder>(&location.place);
        return folder != nullptr && folder->path.starts_with(share.string());
    };
    auto view = h.open((share / "one").string());
    h.dispatch(view, {core::ScreenCommand::NewTab{}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{share.string()}}}});
    ASSERT_EQ(h.read(view).screen.workspace.panes.at(0).tabs.size(), 2u);
    const fs::path store = temp / "data/explorer/saved-workspaces.json";

    open(view, Sheet{sheet::SaveWorkspace{}});
    set_field(view, 0, "Shares");
    confirm(view);
    ASSERT_TRUE(sheet_open(view));
    EXPECT_EQ(h.read(view).sheets->sheet_error,
              "There is no location to save. Shared address locations are not saved in workspaces.");
    EXPECT_FALSE(fs::exists(store));

    // Another window (here: another open file of the lock) holds the store past the 5 s limit.
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{home.string()}}}});
    fs::create_directories(store.parent_path());
    const base::UniqueFd lock(::open((store.parent_path() / ".saved-workspaces.json.lock").c_str(),
                                     O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock.valid());
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    confirm(view);
    ASSERT_TRUE(sheet_open(view));
    EXPECT_EQ(h.read(view).sheets->sheet_error, "Could not save the workspace: Another window is writing this file");
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "Shares");
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(SheetsTest, SingleRenameChecks) {
    temp.write_file("home/photo.JPG", "x");
    temp.write_file("home/notes.txt", "x");
    temp.write_file("home/sibling.txt", "x");
    temp.make_folder("home/a.b");
    for (const char* name : {"report.TXT", "memo", "archive.tar.gz", ".profile"}) temp.write_file(std::string("home/") + name, "x");
    temp.make_folder("home/photos.2020");
    const auto fs = testing::real_file_system();
    struct Case {
        std::string item;
        std::string typed;
        core::RenameStatus status;
        bool ready;
        bool warning;
    };
    using S = core::RenameStatus;
    const Case cases[] = {
        {"photo.JPG", "photo.jpg", S::Usable, true, false}, {"notes.txt", "notes.md", S::Usable, true, true},
        {"notes.txt", "notes", S::Usable, true, true},      {"a.b", "a.c", S::Usable, true, false},
        {"notes.txt", ".txt", S::Usable, true, true},       {"report.TXT", ".TXT", S::Usable, true, true},
        {"notes.txt", ".notes.txt", S::Usable, true, false}, {".profile", "profile.txt", S::Usable, true, false},
        {"notes.txt", "notes.txt", S::Usable, false, false}, {"notes.txt", "sibling.txt", S::InUse, false, false},
        {"notes.txt", "bad/name", S::Unusable, false, false},
        {"report.TXT", "report.txt", S::Usable, true, false}, {"memo", "memo.md", S::Usable, true, false},
        {"archive.tar.gz", "archive.tar", S::Usable, true, true}, {".profile", ".profile2", S::Usable, true, false},
        {"photos.2020", "photos.2021", S::Usable, true, false}, {"memo", "sibling.txt", S::InUse, false, false},
    };
    for (const Case& c : cases) {
        const SingleRenameCheck check = check_single_rename(*fs, (home / c.item).string(), c.typed);
        EXPECT_EQ(check.status, c.status) << c.typed;
        EXPECT_EQ(check.ready(), c.ready) << c.typed;
        EXPECT_EQ(check.extension_warning, c.warning) << c.typed;
    }

    auto view = h.open(home.string());
    open(view, Sheet{sheet::Rename{{(home / "notes.txt").string()}}});
    set_field(view, 0, "sibling.txt");
    EXPECT_TRUE(shown("rename-issue"));
    set_field(view, 0, "notes");
    EXPECT_TRUE(shown("rename-extension-warning")) << "the extension is dropped";
    set_field(view, 0, "notes.TXT");
    EXPECT_FALSE(shown("rename-extension-warning"));
    set_field(view, 0, "notes.md");
    EXPECT_TRUE(shown("rename-extension-warning"));
    key("enter");
    EXPECT_FALSE(sheet_open(view));
    EXPECT_TRUE(fs::exists(home / "notes.md"));
    EXPECT_FALSE(fs::exists(home / "notes.txt"));
}

TEST_F(SheetsTest, BatchRenamePreview) {
    for (const char* name : {"a.txt", "b.txt", "banana.txt"}) temp.write_file(std::string("home/") + name, "x");
    const auto fs = testing::real_file_system();
    const auto at = [&](const char* name) { return (home / name).string(); };
    struct Case {
        std::vector<std::string> items;
        RenameInputs inputs; // the items are filled in from `items`
        std::vector<std::string> names;
        bool ready;
    };
    const Case cases[] = {
        {{at("a.txt"), at("b.txt")}, {}, {"a.txt", "b.txt"}, false},
        {{at("a.txt"), at("b.txt")}, {.numbering = true}, {"1 a.txt", "2 b.txt"}, true},
        {{at("a.txt"), at("b.txt")}, {.prefix = "p", .numbering = true}, {"p1 a.txt", "p2 b.txt"}, true},
        {{at("banana.txt"), at("a.txt")}, {.find = "an", .replacement = "AN"}, {"bANANa.txt", "a.txt"}, true},
        {{at("banana.txt"), at("a.txt")}, {.find = "AN", .replacement = "x"}, {"banana.txt", "a.txt"}, false},
        {{at("banana.txt"), at("a.txt")}, {.find = "txt", .replacement = "x"}, {"banana.txt", "a.txt"}, false},
        {{at("a.txt"), at("b.txt")}, {.find = "b", .replacement = "a"}, {"a.txt", "a.txt"}, false},
    };
    for (const Case& c : cases) {
        RenameInputs inputs = c.inputs;
        inputs.items = c.items;
        const std::vector<core::RenamePreviewRow> rows = batch_rename_preview(*fs, inputs);
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.new_name.value_or("?"));
        EXPECT_EQ(names, c.names) << c.inputs.find << "|" << c.inputs.prefix;
        EXPECT_EQ(batch_rename_ready(rows), c.ready) << c.inputs.find << "|" << c.inputs.prefix;
    }

    // The sheet: the preview is worked out again only when an input changes.
    auto view = h.open(home.string());
    open(view, Sheet{sheet::Rename{{at("a.txt"), at("b.txt")}}});
    const std::size_t first = h.read(view).sheets->rename_preview->computations();
    for (int i = 0; i < 3; ++i) h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_EQ(h.read(view).sheets->rename_preview->computations(), first) << "frames alone recompute nothing";
    set_field(view, 0, "b");
    set_field(view, 1, "a");
    set_field(view, 0, "");
    set_field(view, 1, "");
    click("rename-number");
    EXPECT_GT(h.read(view).sheets->rename_preview->computations(), first);
    click("dialog-confirm");
    EXPECT_FALSE(sheet_open(view));
    EXPECT_TRUE(fs::exists(home / "1 a.txt"));
    EXPECT_TRUE(fs::exists(home / "2 b.txt"));
}

TEST_F(SheetsTest, AReportDuringRenameWaitsAndLeavesTheSheetAlone) {
    temp.write_file("home/a.txt", "x");
    auto view = h.open(home.string());
    open(view, Sheet{sheet::Rename{{(home / "a.txt").string()}}});
    set_field(view, 0, "half typ");
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        present_message(v, "Could not copy the items", "x: gone", cx);
    });
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Rename>());
    EXPECT_EQ(input_text(h.read(view).sheets->sheet_inputs[0]), "half typ");
    key("escape");
    ASSERT_TRUE(sheet_open(view));
    EXPECT_EQ(h.read(view).sheet->get<sheet::Message>().title, "Could not copy the items");
}

class ConflictTest : public SheetsTest {
protected:
    fs::path docs = temp.make_folder("home/Docs");
    fs::path source = temp.make_folder("home/src");
    void paste_into(const kelv::Entity<ExplorerView>& view, std::vector<std::string> items, const fs::path& folder) {
        h.dispatch(view, {core::ScreenCommand::TransferItems{std::move(items), folder.string(), true, 0}});
    }
};

TEST_F(ConflictTest, CancelLeavesDiskAndQueueAloneAndEnterKeepsBoth) {
    temp.write_file("home/src/a.txt", "new");
    temp.write_file("home/src/b.txt", "b");
    temp.write_file("home/Docs/a.txt", "old");
    auto view = h.open(home.string());
    paste_into(view, {(source / "a.txt").string(), (source / "b.txt").string()}, docs);
    ASSERT_TRUE(sheet_open(view));
    const auto& conflict = h.read(view).sheet->get<sheet::NameConflict>();
    EXPECT_EQ(conflict.names, std::vector<std::string>{(source / "a.txt").string()}) << "the colliding source only";
    EXPECT_FALSE(shown("conflict-names")) << "one collision: no list";

    click("dialog-cancel");
    EXPECT_FALSE(sheet_open(view));
    EXPECT_TRUE(h.read(view).hub->transfers->snapshot().rows.empty()) << "nothing was queued";
    EXPECT_FALSE(fs::exists(docs / "b.txt"));
    EXPECT_FALSE(fs::exists(docs / "a (2).txt"));

    paste_into(view, {(source / "a.txt").string(), (source / "b.txt").string()}, docs);
    key("enter");
    EXPECT_FALSE(sheet_open(view));
    EXPECT_TRUE(fs::exists(docs / "a (2).txt"));
    EXPECT_TRUE(fs::exists(docs / "b.txt"));
}

TEST_F(ConflictTest, SkipLeavesTakenNamesAndSeveralCollisionsAreListed) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        temp.write_file(std::string("home/src/") + name, "new");
        if (std::string_view(name) != "c.txt") temp.write_file(std::string("home/Docs/") + name, "old");
    }
    auto view = h.open(home.string());
    paste_into(view, {(source / "a.txt").string(), (source / "b.txt").string(), (source / "c.txt").string()}, docs);
    EXPECT_TRUE(shown("conflict-names"));
    click("conflict-skip");
    EXPECT_FALSE(sheet_open(view));
    std::ifstream kept(docs / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    EXPECT_TRUE(fs::exists(docs / "c.txt"));
    EXPECT_FALSE(fs::exists(docs / "a (2).txt"));
}

TEST_F(ConflictTest, TheTitleCountsInTheSingularOrPluralAndTheSkipLineNamesTheOperation) {
    for (const char* name : {"a.txt", "b.txt"}) {
        temp.write_file(std::string("home/src/") + name, "new");
        temp.write_file(std::string("home/Docs/") + name, "old");
    }
    const std::string a = (source / "a.txt").string(), b = (source / "b.txt").string();
    const struct {
        std::vector<std::string> items;
        bool copy;
        std::string title, skip_line;
    } cases[] = {
        {{a}, true, "Copying 1 item to 'Docs'", "Existing files stay as they are and only the rest are copied."},
        {{a, b}, true, "Copying 2 items to 'Docs'", "Existing files stay as they are and only the rest are copied."},
        {{a}, false, "Moving 1 item to 'Docs'", "Existing files stay as they are and only the rest are moved."},
        {{a, b}, false, "Moving 2 items to 'Docs'", "Existing files stay as they are and only the rest are moved."},
    };
    auto view = h.open(home.string());
    const auto label_of = [&](std::string_view id) {
        const kelv::AccessibilityNode* node = h.t.platform_window(h.last_window).accessibility_node(id);
        return node != nullptr ? node->label : std::string("(none)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        h.dispatch(view, {core::ScreenCommand::TransferItems{c.items, docs.string(), c.copy, 0}});
        ASSERT_TRUE(sheet_open(view));
        EXPECT_EQ(label_of("conflict-card"), c.title);
        EXPECT_EQ(label_of("conflict-skip:detail"), c.skip_line);
        click("dialog-cancel");
        ASSERT_FALSE(sheet_open(view));
    }
}

TEST_F(ConflictTest, PastingIntoTheItemsOwnFolderMakesNumberedCopiesUnasked) {
    temp.write_file("home/Docs/a.txt", "a");
    auto view = h.open(home.string());
    paste_into(view, {(docs / "a.txt").string()}, docs);
    EXPECT_FALSE(sheet_open(view));
    EXPECT_TRUE(fs::exists(docs / "a (2).txt"));
}

} // namespace
} // namespace vorna::ui

namespace vorna::ui {
namespace {

// The lists inside sheets scroll under a bar that reads the list's own scroll state.
TEST_F(SheetsTest, LongListsInSheetsScrollUnderABar) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) paths.push_back(temp.write_file("home/item " + std::to_string(i) + ".txt", "x").string());
    kelv::Entity<ExplorerView> view = h.open(home.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.shelf_files = paths; });

    struct Case {
        std::string bar;
        Sheet sheet;
        std::function<kelv::ScrollHandle(const Sheet&)> scroll;
    };
    const std::vector<Case> cases = {
        {"conflict-names-scroll-bar",
         Sheet{sheet::NameConflict{.names = paths,
                                   .operation = {.kind = core::OperationKind::Copy, .items = paths,
                                                 .destination = temp.make_folder("elsewhere").string()}}},
         [](const Sheet& s) { return s.get<sheet::NameConflict>().names_scroll; }},
        {"rename-preview-scroll-bar", Sheet{sheet::Rename{paths}},
         [](const Sheet& s) { return s.get<sheet::Rename>().preview_scroll; }},
        {"shelf-scroll-bar", Sheet{sheet::FileShelf{}},
         [](const Sheet& s) { return s.get<sheet::FileShelf>().list_scroll; }},
    };
    for (const Case& c : cases) {
        open(view, c.sheet);
        EXPECT_TRUE(shown(c.bar)) << c.bar;
        const kelv::ScrollHandle scroll = c.scroll(*h.read(view).sheet);
        EXPECT_GT(scroll.max_offset().y, 0) << c.bar << ": the bar's list overflows and is tracked";
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }
}

} // namespace
} // namespace vorna::ui
