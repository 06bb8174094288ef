#include "core/actions/action_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

// A lookup by name finds the first row of that name: a second row of the
// same name would never be reached.
TEST(ActionTable, EveryStoredAndScriptedNameFindsItsOwnRow) {
    for (const ActionRow& row : action_rows()) {
        if (!row.key_name.empty()) {
            ASSERT_NE(action_by_key_name(row.key_name), nullptr) << row.key_name;
            EXPECT_EQ(action_by_key_name(row.key_name)->id, row.id) << row.key_name;
        }
        if (!row.command_name.empty()) {
            ASSERT_NE(action_by_command_name(row.command_name), nullptr) << row.command_name;
            EXPECT_EQ(action_by_command_name(row.command_name)->id, row.id) << row.command_name;
        }
        if (row.key_from) EXPECT_FALSE(action_row(*row.key_from).key_name.empty()) << row.label;
    }
    EXPECT_EQ(action_by_key_name(""), nullptr);
    EXPECT_EQ(action_by_command_name(""), nullptr);
    EXPECT_EQ(action_by_command_name("newFolder"), nullptr) << "the scripted names are not the stored ones";
}

// The table is checked as it compiles; the check names the first row that
// breaks a rule and the rule, so a newcomer's row tells what is wrong with it.
TEST(ActionTable, TheCheckNamesTheRowAndTheRuleItBreaks) {
    using A = ActionId;
    using B = BarMenu;
    struct Case {
        const char* what;
        std::vector<ActionRow> rows;
        RowFault fault;
    };
    const Case cases[] = {
        {"rows without names or places", {{.id = A::NewWindow}, {.id = A::NewTab}, {.id = A::CloseTab}}, {}},
        {"a row out of its place", {{.id = A::NewWindow}, {.id = A::CloseTab}, {.id = A::NewTab}},
         {A::NewTab, RowRule::in_id_order}},
        {"a stored name taken twice",
         {{.id = A::NewWindow, .key_name = "a"}, {.id = A::NewTab, .key_name = "b"}, {.id = A::CloseTab, .key_name = "a"}},
         {A::CloseTab, RowRule::own_key_name}},
        {"a scripted name taken twice",
         {{.id = A::NewWindow, .command_name = "go"}, {.id = A::NewTab, .command_name = "go"}},
         {A::NewTab, RowRule::own_command_name}},
        {"one place of the menu bar taken twice",
         {{.id = A::NewWindow, .key_name = "a", .bar = {B::file, 0, 1}},
          {.id = A::NewTab, .key_name = "b", .bar = {B::file, 1, 1}},
          {.id = A::CloseTab, .key_name = "c", .bar = {B::file, 0, 1}}},
         {A::CloseTab, RowRule::own_bar_place}},
        {"the same place in two menus",
         {{.id = A::NewWindow, .key_name = "a", .bar = {B::file, 0, 0}},
          {.id = A::NewTab, .key_name = "b", .bar = {B::edit, 0, 0}}},
         {}},
        {"a built-in key without its stored name", {{.id = A::NewWindow}, {.id = A::NewTab, .keys = {"", "cmd+t"}}},
         {A::NewTab, RowRule::stored_key_named}},
        {"a menu-bar entry without its stored name", {{.id = A::NewWindow, .bar = {B::go, 0, 0}}},
         {A::NewWindow, RowRule::bar_entry_named}},
    };
    for (const Case& c : cases) {
        const RowFault fault = first_row_fault(c.rows);
        EXPECT_EQ(fault.row, c.fault.row) << c.what;
        EXPECT_EQ(fault.rule, c.fault.rule) << c.what;
    }
}

// A failed check about an action says which action it was.
TEST(ActionTable, AnIdPrintsAsItsName) {
    EXPECT_EQ(::testing::PrintToString(ActionId::NewWindow), "NewWindow");
    EXPECT_EQ(::testing::PrintToString(ActionId::PasteIntoFolder), "PasteIntoFolder");
    EXPECT_EQ(::testing::PrintToString(ActionId::ToggleHidden), "ToggleHidden");
    EXPECT_EQ(::testing::PrintToString(static_cast<ActionId>(action_count)),
              "ActionId(" + std::to_string(action_count) + ")");
    std::set<std::string_view> names;
    for (const ActionRow& row : action_rows()) {
        const std::string_view name = action_id_name(row.id);
        EXPECT_FALSE(name.empty()) << static_cast<int>(row.id);
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

// One rule per action answers for a menu and for a key; where they differ the
// rule says why: a key acts wherever the selection is shown, reads the
// system's clipboard when it pastes and closes the window with its last tab.
TEST(ActionRules, MenusAndKeysAskTheSameRule) {
    using A = ActionId;
    const ActionFacts one_file{.count = 1};
    const ActionFacts in_recents{.count = 1, .no_folder = true};
    const ActionFacts with_root{.count = 1, .has_root = true};
    const ActionFacts nothing_selected{};
    const auto by_key = [](ActionFacts facts) {
        facts.from_key = true;
        return facts;
    };
    struct Case {
        A action;
        ActionFacts facts;
        bool menu, key;
    };
    const Case cases[] = {
        {A::Rename, one_file, true, true},           {A::Rename, in_recents, false, true},
        {A::Rename, with_root, false, true},         {A::Rename, nothing_selected, false, false},
        {A::MoveToTrash, in_recents, false, true},   {A::CutFiles, with_root, false, true},
        {A::PasteItems, one_file, false, true},      {A::PasteItems, {.can_paste = true}, true, true},
        {A::CloseTab, {.tabs = 1}, false, true},     {A::CloseTab, {.tabs = 2}, true, true},
        {A::Open, nothing_selected, false, false},   {A::Open, {.on_place = true}, true, true},
        {A::QuickLook, one_file, true, true},        {A::AddTags, with_root, false, false},
        {A::NewFolder, in_recents, false, false},    {A::CopyFiles, with_root, true, true},
        {A::CloseTabsToRight, {.tabs = 3, .tab = 2}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(action_enabled(c.action, c.facts), c.menu) << static_cast<int>(c.action) << " from a menu";
        EXPECT_EQ(action_enabled(c.action, by_key(c.facts)), c.key) << static_cast<int>(c.action) << " from a key";
    }
    EXPECT_FALSE(action_enabled(A::ToggleColumn, {}, static_cast<std::uint8_t>(ColumnKind::name)));
    EXPECT_TRUE(action_enabled(A::ToggleColumn, {}, static_cast<std::uint8_t>(ColumnKind::size)));
    EXPECT_FALSE(action_offered(A::FindSimilarFiles, {.semantic_search = false}));
    EXPECT_TRUE(action_offered(A::GetInfo, {.semantic_search = false}));
}

// Each action keeps its text, icon and built-in keys by name: a row or a
// catalog text put in anywhere before it shifts none of them.
TEST(ActionTable, RowsKeepTheirTextsIconsAndKeys) {
    using A = ActionId;
    struct Pin {
        ActionId id;
        std::string_view label; // English
        std::string_view icon;
        std::string_view mac, windows;
    };
    const Pin pins[] = {
        {A::NewWindow, "New Window", "plus", "cmd+n", "cmd+n"},
        {A::NewTab, "New Tab", "", "cmd+t", "cmd+t"},
        {A::CloseTab, "Close Tab", "x", "cmd+w", "cmd+w"},
        {A::Back, "Back", "", "cmd+[", "alt+left"},
        {A::Forward, "Forward", "", "cmd+]", "alt+right"},
        {A::Up, "Enclosing Folder", "", "cmd+up", "alt+up"},
        {A::FocusAddress, "Enter Address", "", "cmd+shift+g", "alt+d"},
        {A::FocusSearch, "Search", "", "cmd+f", "cmd+f"},
        {A::Reload, "Reload", "rotate-cw", "", "f5"},
        {A::Open, "Open", "folder-open", "cmd+o", "return"},
        {A::QuickLook, "Quick Look", "eye", "space", "space"},
        {A::Rename, "Rename", "pencil", "return", "f2"},
        {A::CutFiles, "Cut Files", "scissors", "", "cmd+x"},
        {A::CopyFiles, "Copy Files", "copy", "cmd+c", "cmd+c"},
        {A::PasteItems, "Paste Items", "clipboard-paste", "cmd+v", "cmd+v"},
        {A::MoveHere, "Move Items Here", "", "alt+cmd+v", ""},
        {A::SelectAll, "Select All", "", "cmd+a", "cmd+a"},
        {A::NewFolder, "New Folder", "folder-plus", "cmd+shift+n", "cmd+shift+n"},
        {A::MoveToTrash, "Move to Trash", "trash-2", "cmd+delete", "forwarddelete"},
        {A::UndoTrash, "Undo File Operation", "", "cmd+z", "cmd+z"},
        {A::AddTags, "Add Tags…", "tag", "cmd+shift+t", "cmd+shift+t"},
        {A::GlobalSearch, "Open Search Panel", "", "", ""},
        {A::About, "About Vorna", "", "", ""},
        {A::Settings, "Settings…", "", "", ""},
        {A::CheckUpdates, "Check for Updates…", "", "", ""},
        {A::OpenInNewTab, "Open in New Tab", "plus", "", ""},
        {A::AddToShelf, "Add to Shelf", "inbox", "", ""},
        {A::PasteIntoFolder, "Paste Items", "clipboard-paste", "", ""},
        {A::AddToFavorites, "Add to Favorites", "star", "", ""},
        {A::RemoveFromFavorites, "Remove from Favorites", "star", "", ""},
        {A::RestoreFromTrash, "Restore", "arrow-left", "", ""},
        {A::DeleteFromTrash, "Delete Permanently", "trash-2", "", ""},
        {A::FindSimilarFiles, "Find Similar Files", "search", "", ""},
        {A::SuggestTags, "Suggest Tags", "tag", "", ""},
        {A::GetInfo, "Get Info", "info", "", ""},
        {A::Compress, "Compress Selection", "inbox", "", ""},
        {A::ExtractHere, "Extract Here", "inbox", "", ""},
        {A::ExtractToFolder, "Extract to Another Folder…", "inbox", "", ""},
        {A::BrowseArchive, "Browse Archive Contents", "folder-open", "", ""},
        {A::Duplicate, "Duplicate", "copy", "", ""},
        {A::MakeAlias, "Make Alias", "link", "", ""},
        {A::Hide, "", "eye-off", "", ""},
        {A::Unhide, "", "eye", "", ""},
        {A::CustomizeFolder, "Customize Folder…", "folder", "", ""},
        {A::ShowFileShelf, "File Shelf", "inbox", "", ""},
        {A::Share, "Share…", "share-2", "", ""},
        {A::CopyPath, "Copy Path", "link", "", ""},
        {A::OpenInTerminal, "Open in Terminal", "terminal", "", ""},
        {A::NewWordDocument, "New Word Document", "plus", "", ""},
        {A::NewExcelDocument, "New Excel Workbook", "plus", "", ""},
        {A::NewPowerPointDocument, "New PowerPoint Presentation", "plus", "", ""},
        {A::NewTextDocument, "New Text Document", "plus", "", ""},
        {A::NewMarkdownDocument, "New Markdown Document", "plus", "", ""},
        {A::NewCsvDocument, "New CSV Document", "plus", "", ""},
        {A::NewFromTemplate, "New from Template…", "plus", "", ""},
        {A::ShowInFolder, "Show in Folder", "folder-open", "", ""},
        {A::SaveWorkspace, "Save Current Workspace…", "plus", "", ""},
        {A::OpenSavedWorkspace, "", "grid-2x2", "", ""},
        {A::DeleteSavedWorkspace, "", "trash-2", "", ""},
        {A::CloseOtherTabs, "Close Other Tabs", "x", "", ""},
        {A::CloseTabsToRight, "Close Tabs to the Right", "x", "", ""},
        {A::ConnectToServer, "Connect to Server…", "network", "", ""},
        {A::ToggleSharedView, "Apply This View to All Folders", "rows-2", "", ""},
    };
    for (const Pin& pin : pins) {
        const ActionRow& row = action_row(pin.id);
        SCOPED_TRACE(pin.label.empty() ? row.icon : pin.label);
        EXPECT_EQ(row.id, pin.id);
        if (pin.label.empty()) {
            EXPECT_EQ(row.label, 0);
        } else {
            EXPECT_EQ(ui_text(UiLanguage::English, row.label), pin.label);
        }
        EXPECT_EQ(row.icon, pin.icon);
        EXPECT_EQ(row.keys.mac, pin.mac);
        EXPECT_EQ(row.keys.windows, pin.windows);
    }
}

} // namespace
} // namespace vorna::core
