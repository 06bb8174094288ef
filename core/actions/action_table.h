// The explorer's user actions, one row each: what a menu entry, a key, a
// shortcut hint, the application's menu and a scripted step all name. A row
// holds what needs no window: the text, the icon, the name its key is stored
// under with the built-in keys of both profiles, the keys of its own, and the
// scripted command's name. What an action does and when it can run are the
// window's (ui/explorer/action_handlers.h), one handler per id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

// Listed in the order of the rows (action_table.cpp). The first 25 carry the
// stored shortcut names of shortcuts.json in their fixed order.
enum class ActionId : std::uint8_t {
    NewWindow,
    NewTab,
    CloseTab,
    Back,
    Forward,
    Up,
    FocusAddress,
    FocusSearch,
    Reload,
    Open,
    QuickLook,
    Rename,
    CutFiles,
    CopyFiles,
    PasteItems, // paste into the shown folder
    MoveHere,
    SelectAll,
    NewFolder,
    MoveToTrash,
    UndoTrash,
    AddTags,
    GlobalSearch,
    About,
    Settings,
    CheckUpdates,
    OpenInNewTab,
    AddToShelf,
    PasteIntoFolder, // paste into the folder item that was clicked
    AddToFavorites,
    RemoveFromFavorites,
    RestoreFromTrash, // items chosen in the Trash go back to where they were
    DeleteFromTrash,  // items chosen in the Trash are deleted for good, after the confirmation
    FindSimilarFiles,
    SuggestTags,
    GetInfo,
    Compress,
    ExtractHere,
    ExtractToFolder,
    BrowseArchive,
    Duplicate,
    MakeAlias,
    Hide, // no menu offers Hide and Unhide; scripted steps run them
    Unhide,
    CustomizeFolder,
    ShowFileShelf,
    SetPermission, // first: access class, second: access level
    Share,
    CopyPath,
    OpenInTerminal,
    NewWordDocument, // the six new documents follow in their kinds' order
    NewExcelDocument,
    NewPowerPointDocument,
    NewTextDocument,
    NewMarkdownDocument,
    NewCsvDocument,
    NewFromTemplate,
    ShowInFolder,
    SetLayout, // first: the PaneLayout
    SaveWorkspace,
    OpenSavedWorkspace,   // workspace_id
    DeleteSavedWorkspace, // workspace_id
    CloseOtherTabs,
    CloseTabsToRight,
    ConnectToServer,
    ToggleColumn, // first: the ListColumn
    SortBy,       // first: the ListColumn
    SetViewMode,  // first: the ViewMode
    ToggleSharedView,
    ToggleSidebar,
    ShowContextMenu,
    ToggleHidden, // the last id: action_count counts to it
};

inline constexpr std::size_t action_count = static_cast<std::size_t>(ActionId::ToggleHidden) + 1;
// Rows 0 to 24 keep the stored shortcut names of earlier versions in their
// order; a later row may name one of its own.
inline constexpr std::size_t stored_shortcut_count = 25;

// Built-in key texts as shortcuts.json writes them ("cmd+shift+n"); empty:
// no key under that profile.
struct ActionKeys {
    std::string_view mac;
    std::string_view windows;
};

// A key of its own that an action has on every profile (Control counts as cmd).
struct FixedKey {
    std::string_view key; // as a key press names it ("f2", "menu", "."); empty: none
    bool cmd = false;
    bool alt = false;
    bool shift = false;
};

struct ActionRow {
    ActionId id;
    TextId label = 0;           // the menu entry's text; 0 where no menu names the action
    std::string_view icon;      // the menu entry's icon; empty for none
    std::string_view key_name;  // the stored shortcut name ("newWindow") and application-menu id; empty: none
    ActionKeys keys;            // the built-in keys of key_name; a row with neither has no key at all
    std::optional<ActionId> key_from; // the action whose key this one shows and answers to, when not its own
    std::array<FixedKey, 2> fixed_keys{}; // keys on every profile, never stored
    bool fixed_while_renaming = false; // the fixed keys work while a name is edited in the listing
    std::string_view command_name;     // the scripted "command" step's name; empty: none
};

const ActionRow& action_row(ActionId id);
// Every row, in id order.
std::span<const ActionRow> action_rows();

// The row with the stored shortcut name or the scripted command name.
const ActionRow* action_by_key_name(std::string_view name);
const ActionRow* action_by_command_name(std::string_view name);

} // namespace vorna::core
