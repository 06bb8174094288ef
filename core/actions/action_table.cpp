#include "core/actions/action_table.h"

#include <algorithm>
#include <array>

#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

using A = ActionId;

// One row per action, in id order. Rows 0 to 24 carry the stored shortcut
// names in their fixed order: where two actions have the same key, the
// earlier row wins.
constexpr std::array<ActionRow, action_count> rows{{
    {.id = A::NewWindow, .icon = "plus", .key_name = "newWindow", .keys = {"cmd+n", "cmd+n"},
     .command_name = "new_window"},
    {.id = A::NewTab, .key_name = "newTab", .keys = {"cmd+t", "cmd+t"}},
    {.id = A::CloseTab, .label = text::close_tab, .icon = "x", .key_name = "closeTab", .keys = {"cmd+w", "cmd+w"},
     .command_name = "close_tab"},
    {.id = A::Back, .key_name = "back", .keys = {"cmd+[", "alt+left"}},
    {.id = A::Forward, .key_name = "forward", .keys = {"cmd+]", "alt+right"}},
    {.id = A::Up, .key_name = "up", .keys = {"cmd+up", "alt+up"}},
    {.id = A::FocusAddress, .key_name = "address", .keys = {"cmd+shift+g", "alt+d"}},
    {.id = A::FocusSearch, .key_name = "search", .keys = {"cmd+f", "cmd+f"}},
    {.id = A::Reload, .label = text::reload, .icon = "rotate-cw", .key_name = "refresh", .keys = {"", "f5"},
     .fixed_keys = {{{.key = "r", .cmd = true}}}, .fixed_while_renaming = true},
    {.id = A::Open, .label = text::open, .icon = "folder-open", .key_name = "open", .keys = {"cmd+o", "return"},
     .command_name = "open"},
    {.id = A::QuickLook, .label = text::quick_look, .icon = "eye", .key_name = "preview", .keys = {"space", "space"},
     .command_name = "preview"},
    {.id = A::Rename, .label = text::rename, .icon = "pencil", .key_name = "rename", .keys = {"return", "f2"},
     .fixed_keys = {{{.key = "f2"}}}},
    {.id = A::CutFiles, .label = text::cut_files, .icon = "scissors", .key_name = "cut", .keys = {"", "cmd+x"},
     .command_name = "cut"},
    {.id = A::CopyFiles, .label = text::copy_files, .icon = "copy", .key_name = "copy", .keys = {"cmd+c", "cmd+c"},
     .command_name = "copy"},
    {.id = A::PasteItems, .label = text::paste_items, .icon = "clipboard-paste", .key_name = "paste",
     .keys = {"cmd+v", "cmd+v"}, .command_name = "paste"},
    {.id = A::MoveHere, .key_name = "moveHere", .keys = {"alt+cmd+v", ""}},
    {.id = A::SelectAll, .key_name = "selectAll", .keys = {"cmd+a", "cmd+a"}},
    {.id = A::NewFolder, .label = text::new_folder, .icon = "folder-plus", .key_name = "newFolder",
     .keys = {"cmd+shift+n", "cmd+shift+n"}, .command_name = "new_folder"},
    {.id = A::MoveToTrash, .label = text::move_to_trash, .icon = "trash-2", .key_name = "trash",
     .keys = {"cmd+delete", "forwarddelete"}, .command_name = "trash"},
    {.id = A::UndoTrash, .key_name = "undoTrash", .keys = {"cmd+z", "cmd+z"}},
    {.id = A::AddTags, .label = text::add_tags, .icon = "tag", .key_name = "addTags",
     .keys = {"cmd+shift+t", "cmd+shift+t"}, .command_name = "add_tags"},
    {.id = A::GlobalSearch, .key_name = "globalSearch"},
    {.id = A::About, .label = text::about_vorna, .key_name = "about"},
    {.id = A::Settings, .label = text::settings, .key_name = "settings"},
    {.id = A::CheckUpdates, .label = text::check_for_updates, .key_name = "checkUpdates"},
    {.id = A::OpenInNewTab, .label = text::open_in_new_tab, .icon = "plus"},
    {.id = A::AddToShelf, .label = text::add_to_shelf, .icon = "inbox", .command_name = "add_to_shelf"},
    {.id = A::PasteIntoFolder, .label = text::paste_items, .icon = "clipboard-paste", .key_from = A::PasteItems},
    {.id = A::AddToFavorites, .label = text::add_to_favorites, .icon = "star"},
    {.id = A::RemoveFromFavorites, .label = text::remove_from_favorites, .icon = "star"},
    {.id = A::RestoreFromTrash, .label = text::restore, .icon = "arrow-left"},
    {.id = A::DeleteFromTrash, .label = text::delete_permanently, .icon = "trash-2"},
    {.id = A::FindSimilarFiles, .label = text::find_similar_files, .icon = "search", .command_name = "find_similar"},
    {.id = A::SuggestTags, .label = text::suggest_tags, .icon = "tag", .command_name = "suggest_tags"},
    {.id = A::GetInfo, .label = text::get_info, .icon = "info"},
    // The menu names what is compressed: a file, a folder or the selection.
    {.id = A::Compress, .label = text::compress_selection, .icon = "inbox", .command_name = "compress"},
    {.id = A::ExtractHere, .label = text::extract_here, .icon = "inbox", .command_name = "extract_here"},
    {.id = A::ExtractToFolder, .label = text::extract_to_folder, .icon = "inbox"},
    {.id = A::BrowseArchive, .label = text::browse_archive, .icon = "folder-open", .command_name = "browse_archive"},
    {.id = A::Duplicate, .label = text::duplicate, .icon = "copy"},
    {.id = A::MakeAlias, .label = text::make_alias, .icon = "link", .command_name = "alias"},
    {.id = A::Hide, .icon = "eye-off", .command_name = "hide"},
    {.id = A::Unhide, .icon = "eye", .command_name = "unhide"},
    {.id = A::CustomizeFolder, .label = text::customize_folder, .icon = "folder", .command_name = "customize_folder"},
    {.id = A::ShowFileShelf, .label = text::file_shelf, .icon = "inbox", .command_name = "open_shelf"},
    {.id = A::SetPermission},
    {.id = A::Share, .label = text::share, .icon = "share-2"},
    {.id = A::CopyPath, .label = text::copy_path, .icon = "link"},
    {.id = A::OpenInTerminal, .label = text::open_in_terminal, .icon = "terminal"},
    // The catalog holds the six documents' texts in this order.
    {.id = A::NewWordDocument, .label = text::new_word_document, .icon = "plus", .command_name = "new_word"},
    {.id = A::NewExcelDocument, .label = text::new_word_document + 1, .icon = "plus", .command_name = "new_excel"},
    {.id = A::NewPowerPointDocument, .label = text::new_word_document + 2, .icon = "plus",
     .command_name = "new_powerpoint"},
    {.id = A::NewTextDocument, .label = text::new_word_document + 3, .icon = "plus", .command_name = "new_text"},
    {.id = A::NewMarkdownDocument, .label = text::new_word_document + 4, .icon = "plus",
     .command_name = "new_markdown"},
    {.id = A::NewCsvDocument, .label = text::new_word_document + 5, .icon = "plus", .command_name = "new_csv"},
    {.id = A::NewFromTemplate, .label = text::new_from_template, .icon = "plus"},
    {.id = A::ShowInFolder, .label = text::show_in_folder, .icon = "folder-open"},
    {.id = A::SetLayout}, // each layout has its own text and icon
    {.id = A::SaveWorkspace, .label = text::save_current_workspace, .icon = "plus", .command_name = "save_workspace"},
    {.id = A::OpenSavedWorkspace, .icon = "grid-2x2"},
    {.id = A::DeleteSavedWorkspace, .icon = "trash-2"},
    {.id = A::CloseOtherTabs, .label = text::close_other_tabs, .icon = "x", .command_name = "close_other_tabs"},
    {.id = A::CloseTabsToRight, .label = text::close_tabs_to_right, .icon = "x", .command_name = "close_tabs_right"},
    {.id = A::ConnectToServer, .label = text::connect_to_server, .icon = "network", .command_name = "connect_server"},
    {.id = A::ToggleColumn},
    {.id = A::SortBy},      // each sort key has its column's text
    {.id = A::SetViewMode}, // each mode has its own text and icon
    {.id = A::ToggleSharedView, .label = text::apply_view_to_all_folders, .icon = "rows-2"},
    {.id = A::ToggleSidebar, .fixed_keys = {{{.key = "l", .cmd = true, .alt = true}}}},
    {.id = A::ShowContextMenu, .fixed_keys = {{{.key = "menu"}, {.key = "f10", .shift = true}}}},
    {.id = A::ToggleHidden, .fixed_keys = {{{.key = ".", .cmd = true, .shift = true}}}, .fixed_while_renaming = true},
}};

constexpr bool rows_in_id_order() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].id) != i) return false;
        if (i < stored_shortcut_count && rows[i].key_name.empty()) return false;
    }
    return true;
}
static_assert(rows_in_id_order(), "every action has one row, in id order; rows 0 to 24 keep the stored shortcut names");

} // namespace

const ActionRow& action_row(ActionId id) { return rows[static_cast<std::size_t>(id)]; }

std::span<const ActionRow> action_rows() { return rows; }

const ActionRow* action_by_key_name(std::string_view name) {
    const auto found = std::ranges::find(rows, name, &ActionRow::key_name);
    return found == rows.end() || name.empty() ? nullptr : &*found;
}

const ActionRow* action_by_command_name(std::string_view name) {
    const auto found = std::ranges::find(rows, name, &ActionRow::command_name);
    return found == rows.end() || name.empty() ? nullptr : &*found;
}

} // namespace vorna::core
