// The explorer's user actions, one row each: what a context-menu entry, the
// menu bar, a key, a shortcut hint and a scripted step all name. A row holds
// what needs no window: the texts, the icon, the name its key is stored under
// with the built-in keys of both profiles, the keys of its own, its place in
// the menu bar, the scripted command's name, and when it can run. What an
// action does is the window's (ui/explorer/action_handlers.h), one handler per id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/actions/action_id.h"
#include "core/entry/column_kind.h"
#include "core/text/text_ids.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// Listed in the order of the rows below. Where two actions have the same
// key, the earlier row wins.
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
    NewWordDocument,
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
    ToggleColumn, // first: the ColumnKind
    SortBy,       // first: the ColumnKind
    SetViewMode,  // first: the ViewMode
    ToggleSharedView,
    ToggleSidebar,
    ShowContextMenu,
    ToggleHidden, // the last id: action_count counts to it
};

inline constexpr std::size_t action_count = static_cast<std::size_t>(ActionId::ToggleHidden) + 1;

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
    // The modifiers it names must be held and the others may be too
    // (Control+Alt+R reloads); else it is the key with exactly those.
    bool others_allowed = false;
};

// The menus of the menu bar that hold actions, in their order.
enum class BarMenu : std::uint8_t { none, file, edit, file_actions, go };

// Where an action sits in the menu bar: its menu, the group in it (a line
// parts two groups) and its place in the group.
struct BarPlace {
    BarMenu menu = BarMenu::none;
    std::uint8_t group = 0;
    std::uint8_t place = 0;
    // The menu bars of the mac and windows styles may leave it out; the linux one has every entry.
    bool on_mac = true;
    bool on_windows = true;
};

// What the window knows when it asks whether an action can run: about the
// items a menu was opened on (or the focused pane's selection, for a key),
// the tab of a tab's menu, and the place the action comes from.
struct ActionFacts {
    std::uint64_t count = 0;   // number of target items
    bool is_folder = false;    // the target is one folder
    bool has_root = false;     // a target is the root of a file system
    bool can_paste = false;    // a paste would find items: the clipboard offers files
    bool offer_cut = false;    // "Cut Files" is wanted
    bool is_favorite = false;  // the folder target is a favourite
    // The folder target is the home folder, which the sidebar shows under
    // Locations whether or not it is a favourite.
    bool is_home = false;
    bool is_archive = false;   // the one target is a regular file in a readable archive format
    bool archive_busy = false; // an archive job of the window is running
    bool no_folder = false;    // the pane shows Recent items, Shared, Trash or a tag
    bool in_trash = false;     // the pane shows the Trash: its items are restored or deleted, not trashed
    // The pane shows a trash's own folder, where the Trash's items lie with
    // their records: none is moved to the Trash again.
    bool in_trash_storage = false;
    // The semantic engine can run in this build: its text model is in place
    // or can be fetched (semantic_search_obtainable).
    bool semantic_search = true;
    std::uint64_t tabs = 1;    // the tabs of the pane of a tab's menu or of the focused pane
    std::uint64_t tab = 0;     // that tab's index
    bool on_place = false;     // a sidebar place was clicked
    // A key or the menu bar: they act on the focused pane, a paste reads the
    // system's clipboard when it runs, and closing the last tab closes the window.
    bool from_key = false;

    // Items that are a root, or that are not shown in a folder, cannot be
    // moved, renamed or written beside.
    constexpr bool editable() const { return !has_root && !no_folder; }
};

// When an action can run (first: the command's payload); none: always.
using ActionRule = bool (*)(const ActionFacts& facts, std::uint8_t first);
// Where a menu that places the action offers it at all; none: always.
using OfferRule = bool (*)(const ActionFacts& facts);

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
    BarPlace bar;                      // its entry in the menu bar, if any
    TextId bar_label = 0;              // the menu bar's text where it is not label
    ActionRule enabled = nullptr;
    OfferRule offered = nullptr;
};

namespace action_rules {

constexpr bool rootless(const ActionFacts& f, std::uint8_t) { return !f.has_root; }
constexpr bool editable(const ActionFacts& f, std::uint8_t) { return f.editable(); }
constexpr bool in_a_folder(const ActionFacts& f, std::uint8_t) { return !f.no_folder; }
constexpr bool archive_free(const ActionFacts& f, std::uint8_t) { return !f.archive_busy; }
constexpr bool editable_and_archive_free(const ActionFacts& f, std::uint8_t) { return f.editable() && !f.archive_busy; }
constexpr bool has_items(const ActionFacts& f, std::uint8_t) { return f.count > 0; }
// A key acts on the selection wherever it is shown; a menu only where it can be changed.
constexpr bool editable_or_key(const ActionFacts& f, std::uint8_t) { return f.from_key || f.editable(); }
constexpr bool several_tabs(const ActionFacts& f, std::uint8_t) { return f.tabs > 1; }
constexpr bool semantic_search(const ActionFacts& f) { return f.semantic_search; }
constexpr bool not_trash_storage(const ActionFacts& f) { return !f.in_trash_storage; }
// The favourites are changed only where the sidebar shows the change.
constexpr bool favorite_shown(const ActionFacts& f) { return !f.is_home; }

} // namespace action_rules

namespace action_rows_detail {

using A = ActionId;
using B = BarMenu;
namespace r = action_rules;

// One row per action, in id order (checked below).
inline constexpr std::array<ActionRow, action_count> rows{{
    {.id = A::NewWindow, .label = text::new_window, .icon = "plus", .key_name = "newWindow",
     .keys = {"cmd+n", "cmd+n"}, .command_name = "new_window", .bar = {B::file, 0, 0}},
    {.id = A::NewTab, .label = text::new_tab, .key_name = "newTab", .keys = {"cmd+t", "cmd+t"}, .bar = {B::file, 0, 1}},
    // A key closes the window with its last tab; a tab's menu only closes a tab.
    {.id = A::CloseTab, .label = text::close_tab, .icon = "x", .key_name = "closeTab", .keys = {"cmd+w", "cmd+w"},
     .command_name = "close_tab", .bar = {B::file, 0, 2},
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.from_key || f.tabs > 1; }},
    {.id = A::Back, .label = text::back, .key_name = "back", .keys = {"cmd+[", "alt+left"}, .bar = {B::go, 1, 1}},
    {.id = A::Forward, .label = text::forward, .key_name = "forward", .keys = {"cmd+]", "alt+right"},
     .bar = {B::go, 1, 2}},
    {.id = A::Up, .label = text::enclosing_folder, .key_name = "up", .keys = {"cmd+up", "alt+up"},
     .bar = {B::go, 1, 3}},
    {.id = A::FocusAddress, .label = text::enter_address, .key_name = "address", .keys = {"cmd+shift+g", "alt+d"},
     .bar = {B::go, 1, 4}},
    {.id = A::FocusSearch, .label = text::search, .key_name = "search", .keys = {"cmd+f", "cmd+f"},
     .bar = {B::go, 1, 0}},
    {.id = A::Reload, .label = text::reload, .icon = "rotate-cw", .key_name = "refresh", .keys = {"", "f5"},
     .fixed_keys = {{{.key = "r", .cmd = true, .others_allowed = true}}}, .fixed_while_renaming = true,
     .bar = {B::go, 1, 5}},
    {.id = A::Open, .label = text::open, .icon = "folder-open", .key_name = "open", .keys = {"cmd+o", "return"},
     .command_name = "open", .bar = {B::go, 2, 0},
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.on_place || f.count > 0; }},
    {.id = A::QuickLook, .label = text::quick_look, .icon = "eye", .key_name = "preview", .keys = {"space", "space"},
     .command_name = "preview", .bar = {B::go, 2, 1}, .enabled = r::has_items},
    {.id = A::Rename, .label = text::rename, .icon = "pencil", .key_name = "rename", .keys = {"return", "f2"},
     .fixed_keys = {{{.key = "f2"}}}, .bar = {B::go, 2, 3},
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.count > 0 && (f.from_key || f.editable()); }},
    {.id = A::CutFiles, .label = text::cut_files, .icon = "scissors", .key_name = "cut", .keys = {"", "cmd+x"},
     .command_name = "cut", .bar = {.menu = B::edit, .group = 1, .place = 0, .on_mac = false}, .enabled = r::editable_or_key},
    {.id = A::CopyFiles, .label = text::copy_files, .icon = "copy", .key_name = "copy", .keys = {"cmd+c", "cmd+c"},
     .command_name = "copy", .bar = {B::edit, 1, 1}},
    // A key reads the system's clipboard when it runs; a menu knows only the window's.
    {.id = A::PasteItems, .label = text::paste_items, .icon = "clipboard-paste", .key_name = "paste",
     .keys = {"cmd+v", "cmd+v"}, .command_name = "paste", .bar = {B::edit, 1, 2}, .bar_label = text::paste_files,
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.from_key || f.can_paste; }},
    {.id = A::MoveHere, .label = text::move_items_here, .key_name = "moveHere", .keys = {"alt+cmd+v", ""},
     .bar = {.menu = B::edit, .group = 1, .place = 3, .on_windows = false}},
    {.id = A::SelectAll, .label = text::select_all, .key_name = "selectAll", .keys = {"cmd+a", "cmd+a"},
     .bar = {B::edit, 2, 0}},
    {.id = A::NewFolder, .label = text::new_folder, .icon = "folder-plus", .key_name = "newFolder",
     .keys = {"cmd+shift+n", "cmd+shift+n"}, .command_name = "new_folder", .bar = {B::go, 2, 2},
     .enabled = r::in_a_folder},
    // In the Trash the key deletes for good, after the confirmation. In a
    // trash's own folder a menu leaves it out, and a key's request is refused.
    {.id = A::MoveToTrash, .label = text::move_to_trash, .icon = "trash-2", .key_name = "trash",
     .keys = {"cmd+delete", "forwarddelete"}, .command_name = "trash", .bar = {B::file_actions, 0, 0},
     .enabled = r::editable_or_key, .offered = r::not_trash_storage},
    {.id = A::UndoTrash, .label = text::undo_file_operation, .key_name = "undoTrash", .keys = {"cmd+z", "cmd+z"},
     .bar = {B::edit, 0, 0}},
    {.id = A::AddTags, .label = text::add_tags, .icon = "tag", .key_name = "addTags",
     .keys = {"cmd+shift+t", "cmd+shift+t"}, .command_name = "add_tags", .bar = {B::file_actions, 0, 1},
     .bar_label = text::add_tags_menu_item, .enabled = r::rootless},
    {.id = A::GlobalSearch, .label = text::open_search_panel, .key_name = "globalSearch", .bar = {B::go, 0, 0}},
    {.id = A::About, .label = text::about_vorna, .key_name = "about"},
    {.id = A::Settings, .label = text::settings, .key_name = "settings"},
    {.id = A::CheckUpdates, .label = text::check_for_updates, .key_name = "checkUpdates"},
    {.id = A::OpenInNewTab, .label = text::open_in_new_tab, .icon = "plus"},
    {.id = A::AddToShelf, .label = text::add_to_shelf, .icon = "inbox", .command_name = "add_to_shelf",
     .enabled = r::rootless},
    {.id = A::PasteIntoFolder, .label = text::paste_items, .icon = "clipboard-paste", .key_from = A::PasteItems,
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.can_paste && !f.no_folder; }},
    {.id = A::AddToFavorites, .label = text::add_to_favorites, .icon = "star", .offered = r::favorite_shown},
    {.id = A::RemoveFromFavorites, .label = text::remove_from_favorites, .icon = "star", .offered = r::favorite_shown},
    {.id = A::RestoreFromTrash, .label = text::restore, .icon = "arrow-left"},
    {.id = A::DeleteFromTrash, .label = text::delete_permanently, .icon = "trash-2"},
    {.id = A::FindSimilarFiles, .label = text::find_similar_files, .icon = "search", .command_name = "find_similar",
     .offered = r::semantic_search},
    {.id = A::SuggestTags, .label = text::suggest_tags, .icon = "tag", .command_name = "suggest_tags",
     .enabled = r::rootless, .offered = r::semantic_search},
    {.id = A::GetInfo, .label = text::get_info, .icon = "info"},
    // The menu names what is compressed: a file, a folder or the selection.
    {.id = A::Compress, .label = text::compress_selection, .icon = "inbox", .command_name = "compress",
     .enabled = r::editable_and_archive_free},
    {.id = A::ExtractHere, .label = text::extract_here, .icon = "inbox", .command_name = "extract_here",
     .enabled = r::editable_and_archive_free},
    {.id = A::ExtractToFolder, .label = text::extract_to_folder, .icon = "inbox", .enabled = r::archive_free},
    {.id = A::BrowseArchive, .label = text::browse_archive, .icon = "folder-open", .command_name = "browse_archive"},
    {.id = A::Duplicate, .label = text::duplicate, .icon = "copy", .enabled = r::editable},
    {.id = A::MakeAlias, .label = text::make_alias, .icon = "link", .command_name = "alias", .enabled = r::editable},
    {.id = A::Hide, .icon = "eye-off", .command_name = "hide"},
    {.id = A::Unhide, .icon = "eye", .command_name = "unhide"},
    {.id = A::CustomizeFolder, .label = text::customize_folder, .icon = "folder", .command_name = "customize_folder",
     .enabled = r::in_a_folder},
    {.id = A::ShowFileShelf, .label = text::file_shelf, .icon = "inbox", .command_name = "open_shelf"},
    {.id = A::SetPermission}, // each level has its own text
    {.id = A::Share, .label = text::share, .icon = "share-2", .enabled = r::rootless},
    {.id = A::CopyPath, .label = text::copy_path, .icon = "link"},
    {.id = A::OpenInTerminal, .label = text::open_in_terminal, .icon = "terminal", .enabled = r::in_a_folder},
    {.id = A::NewWordDocument, .label = text::new_word_document, .icon = "plus", .command_name = "new_word",
     .enabled = r::in_a_folder},
    {.id = A::NewExcelDocument, .label = text::new_excel_workbook, .icon = "plus", .command_name = "new_excel",
     .enabled = r::in_a_folder},
    {.id = A::NewPowerPointDocument, .label = text::new_powerpoint_presentation, .icon = "plus",
     .command_name = "new_powerpoint", .enabled = r::in_a_folder},
    {.id = A::NewTextDocument, .label = text::new_text_document, .icon = "plus", .command_name = "new_text",
     .enabled = r::in_a_folder},
    {.id = A::NewMarkdownDocument, .label = text::new_markdown_document, .icon = "plus",
     .command_name = "new_markdown", .enabled = r::in_a_folder},
    {.id = A::NewCsvDocument, .label = text::new_csv_document, .icon = "plus", .command_name = "new_csv",
     .enabled = r::in_a_folder},
    {.id = A::NewFromTemplate, .label = text::new_from_template, .icon = "plus", .enabled = r::in_a_folder},
    {.id = A::ShowInFolder, .label = text::show_in_folder, .icon = "folder-open"},
    {.id = A::SetLayout}, // each layout has its own text and icon (core/menus/command_payloads.h)
    {.id = A::SaveWorkspace, .label = text::save_current_workspace, .icon = "plus", .command_name = "save_workspace"},
    {.id = A::OpenSavedWorkspace, .icon = "grid-2x2"},
    {.id = A::DeleteSavedWorkspace, .icon = "trash-2"},
    {.id = A::CloseOtherTabs, .label = text::close_other_tabs, .icon = "x", .command_name = "close_other_tabs",
     .enabled = r::several_tabs},
    {.id = A::CloseTabsToRight, .label = text::close_tabs_to_right, .icon = "x", .command_name = "close_tabs_right",
     // Written so that an index at the top of the range cannot wrap round.
     .enabled = [](const ActionFacts& f, std::uint8_t) { return f.tabs > 0 && f.tab < f.tabs - 1; }},
    {.id = A::ConnectToServer, .label = text::connect_to_server, .icon = "network", .command_name = "connect_server"},
    // The name column cannot be hidden.
    {.id = A::ToggleColumn,
     .enabled = [](const ActionFacts&, std::uint8_t first) { return first != static_cast<std::uint8_t>(ColumnKind::name); }},
    {.id = A::SortBy},      // each sort key has its column's text
    {.id = A::SetViewMode}, // each mode has its own text and icon
    {.id = A::ToggleSharedView, .label = text::apply_view_to_all_folders, .icon = "rows-2"},
    {.id = A::ToggleSidebar, .fixed_keys = {{{.key = "l", .cmd = true, .alt = true}}}},
    {.id = A::ShowContextMenu, .fixed_keys = {{{.key = "menu"}, {.key = "f10", .shift = true}}}},
    {.id = A::ToggleHidden, .fixed_keys = {{{.key = ".", .cmd = true, .shift = true, .others_allowed = true}}}, .fixed_while_renaming = true},
}};

constexpr bool same_text(std::string_view a, std::string_view b) { return !a.empty() && a == b; }

} // namespace action_rows_detail

// The rules every row keeps; the table is checked against them as it compiles.
enum class RowRule : std::uint8_t {
    kept,
    in_id_order,        // the row at an id's place is that id's
    own_key_name,       // a second row of a stored name would never be found
    own_command_name,   // nor a second row of a scripted command's name
    own_bar_place,      // one entry to a place of the menu bar
    stored_key_named,   // a built-in key needs the name it is stored under
    bar_entry_named,    // the menu bar's entry sends that name
};

// The first rule a row breaks: the action whose row it is (for the order, the
// id whose place holds another row) and the rule; `kept` when none.
struct RowFault {
    ActionId row{};
    RowRule rule = RowRule::kept;
    friend constexpr bool operator==(const RowFault&, const RowFault&) = default;
};

constexpr RowFault first_row_fault(std::span<const ActionRow> rows) {
    using action_rows_detail::same_text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ActionRow& row = rows[i];
        if (static_cast<std::size_t>(row.id) != i) return {static_cast<ActionId>(i), RowRule::in_id_order};
        if (row.key_name.empty() && (!row.keys.mac.empty() || !row.keys.windows.empty()))
            return {row.id, RowRule::stored_key_named};
        if (row.bar.menu != BarMenu::none && row.key_name.empty()) return {row.id, RowRule::bar_entry_named};
        for (std::size_t j = 0; j < i; ++j) {
            const ActionRow& earlier = rows[j];
            if (same_text(row.key_name, earlier.key_name)) return {row.id, RowRule::own_key_name};
            if (same_text(row.command_name, earlier.command_name)) return {row.id, RowRule::own_command_name};
            if (row.bar.menu != BarMenu::none && row.bar.menu == earlier.bar.menu && row.bar.group == earlier.bar.group &&
                row.bar.place == earlier.bar.place)
                return {row.id, RowRule::own_bar_place};
        }
    }
    return {};
}

namespace action_rows_detail {

// Never defined: a row that breaks a rule stops the compile at
// "ActionRowBreaks<ActionId::TheRow, RowRule::the_rule>".
template <ActionId row, RowRule rule> struct ActionRowBreaks;
template <ActionId row, RowRule rule> constexpr bool keeps_the_rules() {
    if constexpr (rule == RowRule::kept) {
        return true;
    } else {
        return sizeof(ActionRowBreaks<row, rule>) == 0;
    }
}
inline constexpr RowFault fault = first_row_fault(rows);
static_assert(keeps_the_rules<fault.row, fault.rule>(), "every action has one row, in id order, keeping the rules");

} // namespace action_rows_detail

constexpr const ActionRow& action_row(ActionId id) { return action_rows_detail::rows[static_cast<std::size_t>(id)]; }
// Every row, in id order.
constexpr std::span<const ActionRow> action_rows() { return action_rows_detail::rows; }

// Whether the action can run with these facts (first: its payload).
constexpr bool action_enabled(ActionId id, const ActionFacts& facts, std::uint8_t first = 0) {
    const ActionRule rule = action_row(id).enabled;
    return rule == nullptr || rule(facts, first);
}
// Whether a menu that places the action offers it with these facts.
constexpr bool action_offered(ActionId id, const ActionFacts& facts) {
    const OfferRule rule = action_row(id).offered;
    return rule == nullptr || rule(facts);
}

// The row with the stored shortcut name or the scripted command name.
const ActionRow* action_by_key_name(std::string_view name);
const ActionRow* action_by_command_name(std::string_view name);

} // namespace vorna::core
