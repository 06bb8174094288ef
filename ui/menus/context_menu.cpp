#include "ui/menus/context_menu.h"

#include <array>

#include "core/shortcuts/key_combination.h"

namespace vorna::ui {

namespace {

using Code = core::ContextCommand::Code;

constexpr std::array<std::string_view, 8> layout_icons = {"square-split-horizontal", "columns-2", "rows-2", "columns-3",
                                                          "rows-3", "columns-4", "rows-4", "grid-2x2"};

std::optional<core::ShortcutAction> linked_action(Code code) {
    using A = core::ShortcutAction;
    switch (code) {
    case Code::Open: return A::open;
    case Code::PasteIntoFolder:
    case Code::PasteItems: return A::paste;
    case Code::MoveToTrash: return A::trash;
    case Code::AddTags: return A::addTags;
    case Code::Rename: return A::rename;
    case Code::QuickLook: return A::preview;
    case Code::CutFiles: return A::cut;
    case Code::CopyFiles: return A::copy;
    case Code::NewFolder: return A::newFolder;
    case Code::Reload: return A::refresh;
    case Code::CloseTab: return A::closeTab;
    case Code::NewWindow: return A::newWindow;
    default: break;
    }
    return std::nullopt;
}

} // namespace

ContextMenuTarget ContextMenuTarget::sidebar_place(std::string path) {
    ContextMenuTarget target(SidebarPlace);
    target.place = std::move(path);
    return target;
}

ContextMenuTarget ContextMenuTarget::tab_at(std::uint64_t pane, std::uint64_t tab) {
    ContextMenuTarget target(Tab);
    target.pane = pane;
    target.tab = tab;
    return target;
}

ContextMenuTarget ContextMenuTarget::permission(std::uint8_t access_class) {
    ContextMenuTarget target(Permission);
    target.access_class = access_class;
    return target;
}

std::string_view context_command_icon(const core::ContextCommand& command) {
    switch (command.code) {
    case Code::Open:
    case Code::BrowseArchive:
    case Code::ShowInFolder: return "folder-open";
    case Code::OpenInNewTab:
    case Code::NewDocument:
    case Code::NewFromTemplate:
    case Code::SaveWorkspace: return "plus";
    case Code::AddToShelf:
    case Code::Compress:
    case Code::ExtractHere:
    case Code::ExtractToFolder:
    case Code::ShowFileShelf: return "inbox";
    case Code::PasteIntoFolder:
    case Code::PasteItems: return "clipboard-paste";
    case Code::AddToFavorites:
    case Code::RemoveFromFavorites: return "star";
    case Code::MoveToTrash:
    case Code::DeleteFromTrash:
    case Code::DeleteSavedWorkspace: return "trash-2";
    case Code::RestoreFromTrash: return "arrow-left";
    case Code::AddTags:
    case Code::SuggestTags: return "tag";
    case Code::FindSimilarFiles: return "search";
    case Code::GetInfo: return "info";
    case Code::Rename: return "pencil";
    case Code::Duplicate:
    case Code::CopyFiles: return "copy";
    case Code::MakeAlias:
    case Code::CopyPath: return "link";
    case Code::QuickLook: return "eye";
    case Code::CustomizeFolder: return "folder";
    case Code::CutFiles: return "scissors";
    case Code::Share: return "share-2";
    case Code::OpenInTerminal: return "terminal";
    case Code::NewFolder: return "folder-plus";
    case Code::Reload: return "rotate-cw";
    case Code::SetLayout: return command.first < layout_icons.size() ? layout_icons[command.first] : "";
    case Code::OpenSavedWorkspace: return "grid-2x2";
    case Code::CloseTab:
    case Code::CloseOtherTabs:
    case Code::CloseTabsToRight: return "x";
    case Code::ConnectToServer: return "network";
    case Code::SetPermission:
    case Code::ToggleColumn: return "";
    case Code::Hide: return "eye-off";
    case Code::Unhide: return "eye";
    case Code::NewWindow: return "plus";
    }
    return "";
}

std::optional<std::string> context_command_hint(const core::ContextCommand& command, const core::Shortcuts& shortcuts) {
    const std::optional<core::ShortcutAction> action = linked_action(command.code);
    if (!action) return std::nullopt;
    if (*action == core::ShortcutAction::cut && shortcuts.profile == core::ShortcutProfile::mac) return std::nullopt;
    const std::optional<core::KeyCombination> binding = core::binding_for_action(shortcuts, *action);
    if (!binding) return std::nullopt;
    return core::shortcut_label(*binding);
}

std::vector<uikit::DropdownItem> context_menu_items(const std::vector<core::ContextMenuItem>& items,
                                                    const core::Shortcuts& shortcuts) {
    std::vector<uikit::DropdownItem> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const core::ContextMenuItem& item = items[i];
        switch (item.label.kind) {
        case core::MenuLabel::Header: entries.emplace_back(uikit::DropdownItem::Header{item.label.text}); break;
        case core::MenuLabel::Separator: entries.emplace_back(uikit::DropdownItem::Separator{}); break;
        case core::MenuLabel::Item: {
            const std::string_view icon = context_command_icon(item.command);
            entries.emplace_back(uikit::DropdownItem::Item{
                .id = std::to_string(i),
                .label = item.label.text,
                .detail = context_command_hint(item.command, shortcuts),
                .icon = icon.empty() ? std::nullopt : std::optional<std::string>(icon),
                .checked = item.checked,
                .enabled = item.enabled,
                .danger = item.destructive});
            break;
        }
        }
    }
    return entries;
}

std::optional<std::size_t> first_menu_highlight(const std::vector<core::ContextMenuItem>& items) {
    std::optional<std::size_t> first_enabled;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const core::ContextMenuItem& item = items[i];
        if (item.label.kind != core::MenuLabel::Item || !item.enabled) continue;
        if (item.checked) return i;
        if (!first_enabled) first_enabled = i;
    }
    return first_enabled;
}

} // namespace vorna::ui
